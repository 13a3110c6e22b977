// QUIVELAN_TRACE: every byte on the COM lines both ways, with its time, and every change
// of the line, handed to the file as it happens (devices/serial_trace.h has the form).
// A burst is one line of text.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/trace_file.h"
#include "host/wiring.h"
#include "pc/machine.h"
#include "pc/serial_tap.h"
#include "pc/uart_8250.h"

namespace host {

class TraceRecorder {
 public:
  using Sink = std::function<void(std::string_view text)>;

  explicit TraceRecorder(Sink sink);
  ~TraceRecorder();
  TraceRecorder(const TraceRecorder&) = delete;
  TraceRecorder& operator=(const TraceRecorder&) = delete;

  // The first line and the '#' lines after it; before anything is watched.
  void Header(const std::vector<std::string>& lines);
  // From now on the UART of COM`com`+1 is recorded; a device already plugged is an open.
  void Watch(pc::Uart8250& uart, int com);
  // Ends the burst in progress and stops watching every line.
  void Finish();

 private:
  class Line;
  enum class Direction { kNone, kFromPc, kToPc };

  void Bytes(Line& line, Direction direction, pc::Time at, uint8_t byte, bool continues);
  void Event(pc::Time at, int com, std::string_view words);
  void EndBurst();

  Sink sink_;
  std::vector<std::unique_ptr<Line>> lines_;
  Direction burst_ = Direction::kNone;
  int burst_com_ = -1;
};

// What a trace says about the run before its first event: the program's version, the
// date, the clock, the program's options (`args`), what each COM line was wired to and
// what plugging them found out (the speed an adapter answers at, say).
std::vector<std::string> TraceHeader(const Wiring& wiring, const std::vector<std::string>& args,
                                     const std::vector<std::string>& found, long long unix_time);

// The trace of one run of the program, when QUIVELAN_TRACE asks for one.
class RunTrace {
 public:
  // Creates the file before anything is plugged; false and "QUIVELAN_TRACE=FILE: reason"
  // when it cannot be written. Nothing to do without QUIVELAN_TRACE.
  bool Open(const Wiring& wiring, std::string* error);
  // Once the lines are plugged: the header, then everything on both lines. What is
  // held back of a burst goes out whenever `host` waits.
  void Start(const Wiring& wiring, const std::vector<std::string>& found, pc::Machine& machine, PosixHost& host);
  // Once the lines are unplugged; a trace that could not be written in full is said on
  // the error output.
  void Finish(const char* program = "quivelan");

 private:
  std::string path_;
  std::shared_ptr<TraceFile> file_;
  std::unique_ptr<TraceRecorder> recorder_;
};

}  // namespace host
