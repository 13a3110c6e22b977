// Traces as they come back with a bug report, hand-edited or cut short: refused with a
// reason or read, never a crash; and a trace read is answered in full when its own
// commands are played back to it.
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include "devices/replay_chip.h"
#include "devices/serial_trace.h"

namespace {

class Board : public devices::ElmBoard {
 public:
  pc::Time Now() override { return now_; }
  void At(pc::Time due, std::function<void()> action) override { timers_.emplace(due, std::move(action)); }
  void Transmit(std::string_view) override {}
  void RunAll() {
    while (!timers_.empty()) {
      auto next = timers_.begin();
      now_ = std::max(now_, next->first);
      std::function<void()> action = std::move(next->second);
      timers_.erase(next);
      action();
    }
  }

 private:
  pc::Time now_{};
  std::multimap<pc::Time, std::function<void()>> timers_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  devices::Trace trace;
  std::string error;
  if (!devices::ParseTrace(text, "fuzz.trace", &trace, &error)) {
    if (error.rfind("fuzz.trace:", 0) != 0) std::abort();  // every refusal names the file and line
    return 0;
  }
  Board board;
  devices::ReplayChip chip(board, trace);
  // The PC's side of the played line, as recorded: every whole command is known.
  std::string sent;
  for (const devices::TraceEvent& e : trace.events) {
    if (e.com == chip.com() && e.kind == devices::TraceKind::kFromPc) sent += e.bytes;
  }
  size_t line = 0;
  bool long_line = false;
  for (char c : sent) {
    line = c == '\r' ? 0 : line + 1;
    long_line = long_line || line >= 4096;
  }
  for (char c : sent) {
    chip.Receive(static_cast<uint8_t>(c));
    board.RunAll();
  }
  if (!long_line && chip.unanswered_count() != 0) std::abort();
  return 0;
}
