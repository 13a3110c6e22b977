// The options every Linux program takes, on top of the DOS command line: --help (and
// -h) is the help screen's own trigger followed by the computer's side of things,
// --version prints the banner's version line, and any other "--" word is refused.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace host {

enum class LinuxOption { kNone, kVersion };

// One of the program's own help triggers ("/?", "?", "-?").
bool IsDosHelp(const std::string& arg);

// Looks at the arguments in the program's order up to the first help trigger: a
// --help or -h there becomes "/?" (so the program stops there, as it would at "/?"),
// and `linux_help` says it was one of those; a --version first is returned.
// Everything else is left to the program.
LinuxOption TakeLinuxOptions(std::vector<std::string>* args, bool* linux_help = nullptr);

// The first word up to the first help trigger that starts with "--" and is none of
// the Linux options, or "". The DOS options keep their own rule (what the program
// does not know it ignores).
std::string UnknownLinuxOption(const std::vector<std::string>& args);

// What --help adds after `program`'s own help screen: how this computer's adapter is
// named, what else that program takes from the environment (for quivelan its display,
// controllers and screen), the trace, and the program's own manual page.
std::string LinuxHelp(std::string_view program);

}  // namespace host
