// What is plugged into the machine, as the environment says, the way a PC's
// configuration would (host/lines/serial_lines.h plugs the COM lines in):
//   QUIVELAN_COM1, QUIVELAN_COM2  none | elm | lcd[@BAUD] | /dev/PATH[@BAUD|@auto] | auto |
//                                 tcp:HOST:PORT
//   QUIVELAN_CAR                  scenario file of the simulated chip and car (default:
//                                 the built-in demo car)
//   QUIVELAN_CLOCK                virtual | real (default: real on a terminal or with a
//                                 host device wired, virtual otherwise)
//   QUIVELAN_TRACE                a file that records both COM lines (host/trace_recorder.h)
// A bad value is refused before the program starts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/environment.h"
#include "host/posix_host.h"

namespace host {

constexpr const char* kComVariables[2] = {"QUIVELAN_COM1", "QUIVELAN_COM2"};
// What a COM line is wired to when its variable is not set: the built-in ELM32x and car
// on COM1, the built-in display on COM2.
constexpr const char* kDefaultComValues[2] = {"elm", "lcd"};

enum class LineKind { kNone, kBuiltin, kDevice, kTcp };

struct LineWiring {
  LineKind kind = LineKind::kNone;
  std::string value;         // as given, for messages
  std::string builtin;       // kBuiltin: "elm" or "lcd"
  std::string path;          // kDevice
  uint32_t baud = 0;         // kDevice: the host's line speed, 0 follows the program's; lcd: its receiver's
  bool find_speed = false;   // kDevice: the speed its adapter answers at (@auto)
  bool find_device = false;  // kDevice: the first serial device where an adapter answers
  std::string host;          // kTcp
  uint16_t port = 0;         // kTcp
  bool on_host() const { return kind == LineKind::kDevice || kind == LineKind::kTcp; }
};

// One COM value; false and the reason (without the variable) when it is bad.
bool ParseLine(std::string_view value, LineWiring* line, std::string* reason);

// Where this computer's serial devices are looked for (by `auto`, and for the messages
// that name them); a test lays out a tree of its own.
struct DeviceRoots {
  std::string dev = "/dev";
  std::string sys = "/sys";  // which built-in ports (ttyS*) have a UART
};

struct Wiring {
  LineWiring com[2];
  std::string car;    // QUIVELAN_CAR; empty: the demo car
  std::string trace;  // QUIVELAN_TRACE; empty: no trace
  PosixHost::Clock clock = PosixHost::Clock::kVirtual;
  DeviceRoots roots;
};

// `on_terminal`: standard input or output is a terminal. False and a message such as
// "QUIVELAN_COM1=tcp:x: expected tcp:HOST:PORT" on a bad value.
bool ReadWiring(const Environment& env, bool on_terminal, Wiring* wiring, std::string* error);

// Whether two lines name one device (the same file, or the same host and port).
bool SameDevice(const LineWiring& one, const LineWiring& other);
// "QUIVELAN_COM1=value", for messages.
std::string ComSetting(int com, const LineWiring& line);

}  // namespace host
