// The simulated peripherals a COM line can be wired to: `elm` (the ELM32x chip and the
// car of QUIVELAN_CAR, or the built-in demo car; or, when QUIVELAN_CAR is a trace, the
// chip's side of the recorded session) and `lcd` (the 4x20 display).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "pc/serial_device.h"

namespace pc {
class Machine;
}

namespace host {

// `kind`: elm or lcd; `baud`: the display's speed (0: as it ships); `car_file`:
// the scenario of the chip and car, empty for the built-in demo car. Null with `error`
// set when the kind is unknown or the scenario is refused.
std::unique_ptr<pc::SerialDevice> MakeBuiltinSerialDevice(const std::string& kind, uint32_t baud,
                                                          const std::string& car_file, pc::Machine& machine,
                                                          std::string* error);

// What a replaying chip could not answer from its trace, one line each for the error
// output once the program has ended (it would disturb the screen before); empty for any
// other device; each line begins with the program's name.
std::string ReplayReport(pc::SerialDevice* device, const std::string& car_file, const char* program);

}  // namespace host
