/*
 * Builds the simulated device for a COM line and, after a run, words what a replayed trace could
 * not answer. For elm the car file decides: a trace gives a replay device, another file is loaded
 * as a scenario, and no file leaves the demo car. The report recognises the replay device by its
 * dynamic type, so the device must still exist when it is asked for.
 */
#include "host/lines/builtin_devices.h"

#include <algorithm>

#include "base/quote.h"
#include "devices/elm_device.h"
#include "devices/lcd_display.h"
#include "devices/replay_chip.h"
#include "devices/scenario.h"
#include "host/scenario_file.h"
#include "host/trace_file.h"

namespace host {

std::unique_ptr<pc::SerialDevice> MakeBuiltinSerialDevice(const std::string& kind, uint32_t baud,
                                                          const std::string& car_file, pc::Machine& machine,
                                                          std::string* error) {
  if (kind == "elm") {
    if (!car_file.empty() && IsTraceFile(car_file)) {
      devices::Trace trace;
      std::string why;
      if (!LoadTraceFile(car_file, &trace, &why)) {
        *error = "QUIVELAN_CAR: " + why;
        return nullptr;
      }
      return std::make_unique<devices::ReplayDevice>(machine, trace);
    }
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
  // Only the display uses `baud`; the elm branch above leaves it alone.
  if (kind == "lcd") return devices::MakeLcdDevice(baud ? baud : devices::LcdDisplay::kDefaultBaud);
  *error = "no built-in device " + Quoted(kind);
  return nullptr;
}

std::string ReplayReport(pc::SerialDevice* device, const std::string& car_file, const char* program) {
  // Null for another kind of device and for a null pointer, so both give an empty report.
  auto* replay = dynamic_cast<devices::ReplayDevice*>(device);
  if (!replay) return "";
  constexpr size_t kMostShown = 20;
  const std::vector<std::string>& missing = replay->chip().unanswered();
  std::string report;
  for (size_t i = 0; i < missing.size() && i < kMostShown; i++) {
    report += std::string(program) + ": QUIVELAN_CAR=" + QuotedIfNeeded(car_file) + ": the trace holds no answer to " +
              Quoted(missing[i], '"') + "; the chip answered \"?\"\n";
  }
  // The total is counted apart from the list, so the rest is worked out from the lines printed.
  // With 25 commands listed and a count of 30, 20 are printed and the last line says 10 more.
  uint64_t shown = std::min<uint64_t>(missing.size(), kMostShown);
  if (replay->chip().unanswered_count() > shown) {
    report += std::string(program) + ": QUIVELAN_CAR=" + QuotedIfNeeded(car_file) + ": and " +
              std::to_string(replay->chip().unanswered_count() - shown) + " more commands without an answer\n";
  }
  return report;
}

}  // namespace host
