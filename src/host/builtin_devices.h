// The simulated peripherals this build carries, for a COM line wired to one by name
// (QUIVELAN_COM1=elm, QUIVELAN_COM2=lcd).
#pragma once

#include <memory>
#include <string>

#include "pc/machine.h"
#include "pc/serial_device.h"

namespace host {

// The built-in device called `kind` ("elm" or "lcd"), ready to be plugged into a COM
// port of `machine`; null, and the reason for the user, when it cannot be made.
std::unique_ptr<pc::SerialDevice> MakeBuiltinSerialDevice(const std::string& kind, pc::Machine& machine,
                                                          std::string* error);

}  // namespace host
