#include "host/linux_options.h"

namespace host {

LinuxOption TakeLinuxOptions(std::vector<std::string>* args) {
  for (std::string& arg : *args) {
    if (arg == "/?" || arg == "?" || arg == "-?") return LinuxOption::kNone;
    if (arg == "--help") {
      arg = "/?";
      return LinuxOption::kNone;
    }
    if (arg == "--version") return LinuxOption::kVersion;
  }
  return LinuxOption::kNone;
}

}  // namespace host
