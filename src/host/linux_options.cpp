/*
 * Recognises the Linux-style help and version options and builds the Linux part of the help text.
 * TakeLinuxOptions and UnknownLinuxOption both scan from the left and let the first decisive
 * argument settle the result, so order matters. The first may rewrite the caller's list; the
 * second only reads it.
 */
#include "host/linux_options.h"

namespace host {

bool IsDosHelp(const std::string& arg) { return arg == "/?" || arg == "?" || arg == "-?"; }

namespace {

// Overloads the text-building LinuxHelp below; a std::string argument matches this one exactly, so
// the scans get the test, not the text.
bool LinuxHelp(const std::string& arg) { return arg == "--help" || arg == "-h"; }

}  // namespace

LinuxOption TakeLinuxOptions(std::vector<std::string>* args, bool* linux_help) {
  // Cleared before the scan, so a DOS-style request or no request leaves it false.
  if (linux_help) *linux_help = false;
  for (std::string& arg : *args) {
    if (IsDosHelp(arg)) return LinuxOption::kNone;
    if (LinuxHelp(arg)) {
      // Changed in place, so the caller's list now carries the DOS spelling; later arguments stay
      // as they were.
      arg = "/?";
      if (linux_help) *linux_help = true;
      return LinuxOption::kNone;
    }
    if (arg == "--version") return LinuxOption::kVersion;
  }
  return LinuxOption::kNone;
}

std::string UnknownLinuxOption(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    // Tested before the "--" prefix, or --help and --version would count as unknown. "--foo
    // --help" gives "--foo", while "--help --foo" gives "".
    if (IsDosHelp(arg) || LinuxHelp(arg) || arg == "--version") return "";
    if (arg.starts_with("--")) return arg;
  }
  return "";
}

namespace {

// Each block ends with a newline, because LinuxHelp joins them with nothing in between.
const char* const kAdapterHelp =
    "    QUIVELAN_COM1=/dev/ttyUSB0@auto    USB or RS-232, at the speed it answers\n"
    "    QUIVELAN_COM1=/dev/rfcomm0@auto    Bluetooth, once bound to rfcomm0\n"
    "    QUIVELAN_COM1=auto                 the first serial device that answers\n"
    "    QUIVELAN_COM1=tcp:HOST:35000       a WiFi adapter\n";

const char* const kScreenHelp =
    "  The display (/LCD): the built-in 4x20 one drawn in the terminal, or a real\n"
    "    one on the other line: QUIVELAN_COM2=/dev/ttyUSB1 quivelan /LCD\n"
    "  Controllers: QUIVELAN_JOYSTICK=/dev/input/js0 and, with /GPP,\n"
    "    QUIVELAN_GAMEPAD=/dev/input/js1 (or sim: the simulated ones)\n"
    "  The trace: QUIVELAN_TRACE=FILE records both COM lines for a bug report;\n"
    "    QUIVELAN_CAR=FILE replays it\n"
    "  The screen needs a terminal of 80x25 or more; NO_COLOR=1: no colour.\n"
    "  Without a screen (over ssh without -t, into a file): quivelan-report.\n";

const char* const kCompanionHelp =
    "  With /COM2 the adapter is QUIVELAN_COM2's.\n"
    "  The trace: QUIVELAN_TRACE=FILE records the line for a bug report;\n"
    "    QUIVELAN_CAR=FILE replays it\n";

}  // namespace

std::string LinuxHelp(std::string_view program) {
  // An exact match: any other name gets the shorter companion text.
  const bool screen = program == "quivelan";
  std::string help = screen ? "\nOn Linux, what is plugged in is said in the environment:\n"
                              "  The adapter (by default the built-in simulated car, QUIVELAN_CAR=FILE):\n"
                            : "\nOn Linux, the adapter is said in the environment (by default the built-in\n"
                              "simulated car, QUIVELAN_CAR=FILE):\n";
  help += kAdapterHelp;
  help += screen ? kScreenHelp : kCompanionHelp;
  help += "  --help, -h: this help; --version: the version line. More: man ";
  help += program;
  help += "\n";
  return help;
}

}  // namespace host
