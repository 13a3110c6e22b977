/*
 * Answers each request with null and puts the reason in `error`, which must point to a string.
 */
#include "host/builtin_devices.h"

namespace host {

std::unique_ptr<pc::SerialDevice> MakeBuiltinSerialDevice(const std::string& kind, pc::Machine& machine,
                                                          std::string* error) {
  (void)machine;
  (void)kind;
  *error = "not built in yet";
  return nullptr;
}

}  // namespace host
