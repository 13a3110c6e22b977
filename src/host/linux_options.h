// The two options every Linux program takes, on top of the DOS command line: --help
// is the help screen's own trigger, and --version prints the banner's version line.
#pragma once

#include <string>
#include <vector>

namespace host {

enum class LinuxOption { kNone, kVersion };

// Looks at the arguments in the program's order up to the first help trigger: a
// --help there becomes "/?" (so the program stops there, as it would at "/?"), a
// --version first is returned. Everything else is left to the program.
LinuxOption TakeLinuxOptions(std::vector<std::string>* args);

}  // namespace host
