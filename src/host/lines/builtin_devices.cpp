#include "host/lines/builtin_devices.h"

#include "base/quote.h"
#include "devices/elm_device.h"
#include "devices/lcd_display.h"
#include "devices/scenario.h"
#include "host/scenario_file.h"

namespace host {

std::unique_ptr<pc::SerialDevice> MakeBuiltinSerialDevice(const std::string& kind, uint32_t baud,
                                                          const std::string& car_file, pc::Machine& machine,
                                                          std::string* error) {
  if (kind == "elm") {
    devices::Scenario car = devices::DemoScenario();
    if (!car_file.empty()) {
      std::string why;
      if (!LoadScenarioFile(car_file, &car, &why)) {
        *error = "QUIVELAN_CAR: " + why;
        return nullptr;
      }
    }
    return devices::MakeElmDevice(machine, car);
  }
  if (kind == "lcd") return devices::MakeLcdDevice(baud ? baud : devices::LcdDisplay::kDefaultBaud);
  *error = "no built-in device " + Quoted(kind);
  return nullptr;
}

}  // namespace host
