/*
 * Reads the simulator's arguments in one pass from left to right. Each word is split into a name
 * and a value, checked, and stored at once, so a failure leaves what earlier words set in place.
 * --pty and --tcp each undo the other, so the later of the two decides where the chip is served.
 */
#include "host/elmsim_options.h"

#include <cstdlib>
#include <string_view>

#include "base/quote.h"
#include "host/trace_file.h"

namespace host {

namespace {

// `text` as a whole number from `least` to `most`.
bool NumberIn(const std::string& text, long least, long most, long* out) {
  // strtol reads an empty text as 0 and stops at its end, so without this "" would pass as port 0.
  if (text.empty()) return false;
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  // Text after the digits is refused: "5000x" stops at the x. An overflowing number comes back as
  // the largest or smallest long, outside both ranges asked for here.
  if (*end || value < least || value > most) return false;
  *out = value;
  return true;
}

}  // namespace

bool ParseElmSimOptions(int argc, const char* const* argv, ElmSimOptions* o, std::string* error) {
  for (int i = 1; i < argc; i++) {
    std::string word = argv[i];
    std::string name = word, value;
    bool joined = false;
    // The first "=" splits, so "--car=a=b" has the value "a=b".
    if (const size_t eq = word.find('='); word.starts_with("--") && eq != std::string::npos) {
      name = word.substr(0, eq);
      value = word.substr(eq + 1);
      joined = true;
    }
    const auto fail = [&](const std::string& reason) {
      *error = reason;
      return false;
    };
    if (name == "--pty" || name == "--verbose") {
      if (joined) return fail(name + " takes no value");
      if (name == "--pty") {
        o->pty = true;
        // No port is -1, not 0, because --tcp takes 0 as a port.
        o->tcp_port = -1;
      } else {
        o->verbose = true;
      }
      continue;
    }
    if (name != "--tcp" && name != "--bind" && name != "--car" && name != "--replay" && name != "--baud")
      return fail("unknown option " + Quoted(word));
    if (!joined) {
      if (i + 1 >= argc) return fail(name + " needs a value");
      value = argv[++i];
    }
    const std::string shown = name + " " + Quoted(value);
    // Catches "--car=" as well as an empty next word; an empty car or replay would read as not
    // given.
    if (value.empty()) return fail(name + " needs a value, not an empty one");
    long number = 0;
    if (name == "--tcp") {
      if (!NumberIn(value, 0, 65535, &number)) return fail(shown + ": a port is a number from 0 to 65535");
      o->tcp_port = static_cast<int>(number);
      o->pty = false;
    } else if (name == "--bind") {
      o->bind = value;
    } else if (name == "--baud") {
      if (!NumberIn(value, 110, 115200, &number)) return fail(shown + ": the line speed is from 110 to 115200 baud");
      o->baud = static_cast<uint32_t>(number);
    } else {
      // One chip to serve: a scenario's, or a trace's.
      if (!(name == "--replay" ? o->car : o->replay).empty())
        return fail(shown + ": --car and --replay serve one chip each, and there is one");
      // A trace is told by its first line, as QUIVELAN_CAR tells one.
      (name == "--replay" || IsTraceFile(value) ? o->replay : o->car) = value;
    }
  }
  return true;
}

}  // namespace host
