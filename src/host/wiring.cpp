/*
 * Turns environment settings into a checked Wiring: the two serial lines first, then the car, the
 * trace and the clock. ReadWiring drives it; ParseLine picks the kind of line and leaves the
 * details to ParseTcp, ParseDevice and ParseSpeed. A parser that refuses gives a bare reason, and
 * ReadWiring puts the setting as written before it. The clock comes last, as its rules depend on
 * both lines.
 */
#include "host/wiring.h"

#include <sys/stat.h>

#include "base/quote.h"
#include "host/termios_speeds.h"

namespace host {

namespace {

// A decimal number of at most `max`, digits only.
bool ParseNumber(std::string_view text, uint64_t max, uint64_t* value) {
  // Ten digits hold UINT32_MAX and keep v below 10^10, so the sum cannot overflow; 4294967296 gets
  // past this test and is refused by `max`.
  if (text.empty() || text.size() > 10) return false;
  uint64_t v = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  if (v > max) return false;
  *value = v;
  return true;
}

bool ParseTcp(std::string_view rest, LineWiring* line, std::string* reason) {
  // The last colon splits off the port, so an IPv6 host may hold colons itself: "[::1]:23" gives
  // port 23 and "[::1]", whose brackets are then taken off.
  size_t colon = rest.rfind(':');
  if (colon == std::string_view::npos) {
    *reason = "expected tcp:HOST:PORT";
    return false;
  }
  std::string_view host = rest.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  uint64_t port = 0;
  if (host.empty()) {
    *reason = "expected tcp:HOST:PORT";
    return false;
  }
  if (!ParseNumber(rest.substr(colon + 1), 65535, &port) || port == 0) {
    *reason = "the port must be a number from 1 to 65535";
    return false;
  }
  line->kind = LineKind::kTcp;
  line->host = host;
  line->port = static_cast<uint16_t>(port);
  return true;
}

bool ParseSpeed(std::string_view speed, uint32_t* baud, std::string* reason) {
  uint64_t v = 0;
  // ParseNumber must come first: its limit ensures that the cast to 32 bits loses nothing.
  if (!ParseNumber(speed, UINT32_MAX, &v) || !IsTermiosSpeed(static_cast<uint32_t>(v))) {
    *reason = Quoted(speed) + " is not a serial line speed (such as 9600, 38400 or 115200)";
    return false;
  }
  *baud = static_cast<uint32_t>(v);
  return true;
}

bool ParseDevice(std::string_view value, LineWiring* line, std::string* reason) {
  std::string_view path = value;
  uint32_t baud = 0;
  size_t at = value.rfind('@');
  // An @ with a slash after it belongs to the path: "/dev/a@b/c" stays whole, with baud 0, while
  // "/dev/ttyS0@9600" is split into path and speed.
  if (at != std::string_view::npos && value.find('/', at) == std::string_view::npos) {
    path = value.substr(0, at);
    std::string_view speed = value.substr(at + 1);
    if (speed == "auto") {
      line->find_speed = true;
    } else if (!ParseSpeed(speed, &baud, reason)) {
      return false;
    }
  }
  line->kind = LineKind::kDevice;
  line->path = path;
  line->baud = baud;
  return true;
}

}  // namespace

// Lines that are neither TCP nor a device never clash, so both may be "elm". TCP hosts are
// compared as written, without a lookup.
bool SameDevice(const LineWiring& one, const LineWiring& other) {
  if (one.kind != other.kind) return false;
  if (one.kind == LineKind::kTcp) return one.host == other.host && one.port == other.port;
  if (one.kind != LineKind::kDevice) return false;
  struct stat sa {
  }, sb{};
  if (::stat(one.path.c_str(), &sa) == 0 && ::stat(other.path.c_str(), &sb) == 0) {
    // For character devices the device number counts, so two nodes or links that lead to one port
    // match; other files are compared by file system and inode.
    if (S_ISCHR(sa.st_mode) && S_ISCHR(sb.st_mode)) return sa.st_rdev == sb.st_rdev;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  }
  return one.path == other.path;
}

std::string ComSetting(int com, const LineWiring& line) {
  return std::string(kComVariables[com]) + "=" + QuotedIfNeeded(line.value);
}

bool ParseLine(std::string_view value, LineWiring* line, std::string* reason) {
  *line = LineWiring{};
  // Set before any test, so that ComSetting can quote the value even when it is refused.
  line->value = value;
  if (value == "none") return true;
  if (value == "elm" || value == "lcd") {
    line->kind = LineKind::kBuiltin;
    line->builtin = value;
    return true;
  }
  if (value == "auto") {
    line->kind = LineKind::kDevice;
    line->find_device = line->find_speed = true;
    return true;
  }
  // The built-in display listens at the speed its module was set to, as a real one does.
  if (value.starts_with("lcd@")) {
    line->kind = LineKind::kBuiltin;
    line->builtin = "lcd";
    // A number is required here: "lcd@auto" is refused, as ParseSpeed does not know "auto".
    return ParseSpeed(value.substr(4), &line->baud, reason);
  }
  if (value.starts_with("tcp:")) return ParseTcp(value.substr(4), line, reason);
  // The search for a slash also ensures that front() has a character to look at. A leading @ would
  // leave the path empty.
  if (value.find('/') != std::string_view::npos && value.front() != '@') return ParseDevice(value, line, reason);
  *reason = "expected none, elm, lcd, a device path or tcp:HOST:PORT";
  return false;
}

bool ReadWiring(const Environment& env, bool on_terminal, Wiring* wiring, std::string* error) {
  *wiring = Wiring{};
  for (int com = 0; com < 2; com++) {
    const char* value = env(kComVariables[com]);
    // A variable set to nothing counts as unset and gets the default for its line.
    if (value == nullptr || *value == '\0') value = kDefaultComValues[com];
    std::string reason;
    if (!ParseLine(value, &wiring->com[com], &reason)) {
      *error = ComSetting(com, wiring->com[com]) + ": " + reason;
      return false;
    }
  }
  if (SameDevice(wiring->com[0], wiring->com[1])) {
    *error = ComSetting(1, wiring->com[1]) + ": the same device as " + kComVariables[0];
    return false;
  }
  if (const char* car = env("QUIVELAN_CAR")) wiring->car = car;
  if (const char* trace = env("QUIVELAN_TRACE")) wiring->trace = trace;
  bool on_host = wiring->com[0].on_host() || wiring->com[1].on_host();
  const char* clock = env("QUIVELAN_CLOCK");
  std::string_view c = clock ? clock : "";
  if (c == "real") {
    wiring->clock = PosixHost::Clock::kReal;
  } else if (c == "virtual") {
    // A device of the real computer talks in real time: on a virtual clock its bytes
    // would never be waited for.
    for (int com = 0; com < 2; com++) {
      if (wiring->com[com].on_host()) {
        *error = std::string("QUIVELAN_CLOCK=virtual: ") + kComVariables[com] + " is a device of this computer, " +
                 "which needs the real clock";
        return false;
      }
    }
    wiring->clock = PosixHost::Clock::kVirtual;
  } else if (c.empty()) {
    // With no clock named, a terminal or one line on the host is enough for real time; otherwise
    // the run is on the virtual clock.
    wiring->clock = on_terminal || on_host ? PosixHost::Clock::kReal : PosixHost::Clock::kVirtual;
  } else {
    *error = "QUIVELAN_CLOCK=" + QuotedIfNeeded(c) + ": expected virtual or real";
    return false;
  }
  return true;
}

}  // namespace host
