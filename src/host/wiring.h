// What is plugged into the machine, as the environment says, the way a PC's
// configuration would:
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
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/posix_host.h"
#include "pc/machine.h"
#include "pc/serial_device.h"

namespace host {

class TtyLine;

// Where the values come from: getenv in a run, a table in a test. Null: not set.
using Environment = std::function<const char*(const char* name)>;
Environment ProcessEnvironment();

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

struct Wiring {
  LineWiring com[2];
  std::string car;    // QUIVELAN_CAR; empty: the demo car
  std::string trace;  // QUIVELAN_TRACE; empty: no trace
  PosixHost::Clock clock = PosixHost::Clock::kVirtual;
  std::string device_dir = "/dev";  // where `auto` looks for serial devices
};

// `on_terminal`: standard input or output is a terminal. False and a message such as
// "QUIVELAN_COM1=tcp:x: expected tcp:HOST:PORT" on a bad value.
bool ReadWiring(const Environment& env, bool on_terminal, Wiring* wiring, std::string* error);

// The machine's COM lines as the wiring says: opened, plugged in and watched by the
// host; unplugged, and host devices put back as they were found, on Unplug or
// destruction.
class SerialLines {
 public:
  SerialLines() = default;
  ~SerialLines() { Unplug(); }
  SerialLines(const SerialLines&) = delete;
  SerialLines& operator=(const SerialLines&) = delete;

  // False and a message naming the variable, its value and the reason when a device
  // cannot be had; what was plugged until then stays until Unplug.
  bool Plug(const Wiring& wiring, PosixHost& host, pc::Machine& machine, std::string* error);
  void Unplug();
  pc::SerialDevice* device(int com) const { return devices_[com].get(); }
  // What Plug found out for itself (an adapter's speed, its device), a line each, such
  // as "QUIVELAN_COM1=auto: the adapter on /dev/ttyUSB0 answers at 38400 baud".
  const std::vector<std::string>& found() const { return found_; }
  // A line each for the devices of this computer that went away under the program (a
  // hang-up, an I/O error, a closed connection), such as "QUIVELAN_COM1=/dev/ttyUSB0:
  // the adapter went away during the run (the device hung up)".
  std::vector<std::string> Lost() const;
  // When the program found no ELM32x on `com` and that line is a device of this
  // computer: one line of what to try; "" otherwise.
  std::string NotDetectedAdvice(int com) const;

 private:
  std::unique_ptr<TtyLine> OpenDevice(const Wiring& wiring, int com, const std::function<bool()>& stop_asked,
                                      std::string* reason);

  pc::Machine* machine_ = nullptr;
  LineWiring wired_[2];
  std::unique_ptr<pc::SerialDevice> devices_[2];
  std::vector<std::string> found_;
};

}  // namespace host
