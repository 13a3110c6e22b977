/*
 * Turns the command line into LiveOptions, word by word from left to right. An option that takes a
 * value moves the shared index past it, so the loop does not see that word again. The first wrong
 * word ends the reading with a message in problem, and options then keeps what was set before it.
 */
#include "live/options.h"

#include "obd/pids.h"
#include "pc/api.h"

namespace {

// "12", "0.5", "90.25": hundredths of a second; false for anything else or nothing.
bool ReadSeconds(const std::string& text, long& hundredths) {
  long whole = 0, fraction = 0;
  int digits = 0, fraction_digits = 0;
  bool dot = false;
  for (char c : text) {
    if (c == '.' && !dot) {
      dot = true;
    } else if (c >= '0' && c <= '9') {
      if (!dot) {
        // Seven whole digits at most: 9999999.99 becomes 999999999 hundredths, which still fits a
        // 32-bit long.
        if (++digits > 7) return false;
        whole = whole * 10 + (c - '0');
      } else if (fraction_digits < 2) {
        fraction = fraction * 10 + (c - '0');
        fraction_digits++;
      }
    } else {
      return false;
    }
  }
  if (digits == 0 && fraction_digits == 0) return false;
  // A single decimal is tenths: "0.5" has fraction 5, made 50 hundredths.
  if (fraction_digits == 1) fraction *= 10;
  hundredths = whole * 100 + fraction;
  // Zero is refused because LiveMain takes 0 as no time limit.
  return hundredths > 0;
}

bool AddPids(LiveOptions& options, const std::string& list, std::string& problem) {
  size_t start = 0;
  // With <=, an empty name after a trailing comma is still looked up; after the last name start is
  // size + 1, which ends the loop.
  while (start <= list.size()) {
    size_t end = list.find(',', start);
    if (end == std::string::npos) end = list.size();
    std::string name = list.substr(start, end - start);
    start = end + 1;
    const obd::Pid* pid = obd::FindPidByName(name);
    if (!pid) {
      problem = "\"" + name + "\" is no PID this program knows (quivelan-live --list shows the car's)";
      return false;
    }
    bool seen = false;
    // Compared by number, so a PID given by number and again by name takes one place. A repeat is
    // passed over before the limit is tested.
    for (int i = 0; i < options.pid_count; i++) seen = seen || options.pids[i] == pid->number;
    if (seen) continue;
    if (options.pid_count == kMaxChosen) {
      problem = "at most " + std::to_string(kMaxChosen) + " PIDs at once";
      return false;
    }
    options.pids[options.pid_count++] = pid->number;
  }
  return true;
}

}  // namespace

bool ReadLiveOptions(LiveOptions& options, std::string& problem) {
  const int count = pc::ParamCount();
  for (int i = 1; i <= count; i++) {
    std::string arg = pc::ParamStr(i).ToStd();
    auto value = [&](std::string& out) {
      if (i == count) return false;
      out = pc::ParamStr(++i).ToStd();
      return true;
    };
    // An optional file name: the next word, unless it is another option.
    auto optional_file = [&] {
      if (i < count) {
        std::string next = pc::ParamStr(i + 1).ToStd();
        std::string upper = UpperCase(Str255(next)).ToStd();
        // Only looked at, not consumed: a word starting with '-' stays for the main loop, and the
        // file name stays empty, which means standard output.
        if (!next.empty() && next[0] != '-' && upper != "/?" && upper != "/COM2") {
          options.file = next;
          i++;
        }
      }
    };
    std::string text;
    if (arg == "/?" || arg == "-?" || arg == "?") {
      options.help = true;
    } else if (UpperCase(Str255(arg)) == Str255("/COM2")) {
      options.port = 1;
    } else if (arg == "--list") {
      options.list = true;
    } else if (arg == "--imperial") {
      options.imperial = true;
    } else if (arg == "--csv") {
      options.csv = true;
      optional_file();
    } else if (arg == "--json") {
      options.json = true;
      optional_file();
    } else if (arg == "--for") {
      if (!value(text) || !ReadSeconds(text, options.for_hundredths)) {
        problem = "--for takes a number of seconds";
        return false;
      }
    } else if (arg == "--pids") {
      if (!value(text) || text.empty()) {
        problem = "--pids takes a list: 0C,0D or rpm,speed";
        return false;
      }
      if (!AddPids(options, text, problem)) return false;
    } else {
      problem = "unknown option \"" + arg + "\"";
      return false;
    }
  }
  // Tested after the loop, so the order of the two does not matter.
  if (options.csv && options.json) {
    problem = "--csv or --json, not both";
    return false;
  }
  return true;
}
