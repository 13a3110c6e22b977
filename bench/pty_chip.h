// The simulated chip on a pty's master side, on the real clock, for the benchmarks that
// run a real program on the slave side as it would meet an adapter.
#pragma once

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "devices/elm_chip.h"
#include "pc/scheduler.h"

namespace bench {

inline int64_t MonotonicNs() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}

// The chip's surroundings: the real clock, its timers, and a transmit pin that hands
// the master side whatever an event sent, in one write.
class PeerBoard : public devices::ElmBoard {
 public:
  explicit PeerBoard(int master) : master_(master), start_(MonotonicNs()) {}
  pc::Time Now() override { return in_event_ ? event_time_ : Clock(); }
  void At(pc::Time due, std::function<void()> action) override { scheduler_.At(due, std::move(action)); }
  void Transmit(std::string_view bytes) override { pending_.append(bytes); }

  pc::Time Clock() const { return pc::Nanoseconds(MonotonicNs() - start_); }
  // Runs what is due; returns what it sent.
  std::string RunDue() {
    for (;;) {
      in_event_ = true;
      bool ran = scheduler_.RunOneDue(Clock(), &event_time_);
      in_event_ = false;
      if (!ran) break;
    }
    return Take();
  }
  std::string Take() {
    std::string out;
    out.swap(pending_);
    return out;
  }
  int TimeoutMs() const {
    pc::Time next = scheduler_.NextDue();
    if (next == pc::kNever) return 100;
    int64_t ms = (next - Clock()).ns / 1000000;
    return static_cast<int>(std::clamp<int64_t>(ms, 0, 100));
  }
  void Write(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
      if (n <= 0) return;
      done += static_cast<size_t>(n);
    }
  }

 private:
  int master_;
  int64_t start_;
  pc::Scheduler scheduler_;
  bool in_event_ = false;
  pc::Time event_time_{};
  std::string pending_;
};

// A command of the program as it came out of the pty, and the chip's answer to it.
struct Command {
  std::string text;
  int64_t first = 0, cr = 0;  // ns: its first byte in, its carriage return in
  int64_t answered = 0;       // ns: the write that ended in the prompt
  size_t answer_bytes = 0;    // in that write
};

// One byte of the program's commands, come in at `now`: a carriage return ends the
// command under way.
inline void NoteCommandByte(uint8_t byte, int64_t now, Command& current, std::vector<Command>& commands) {
  if (current.text.empty() && current.first == 0) current.first = now;
  if (byte == '\r') {
    current.cr = now;
    commands.push_back(current);
    current = Command{};
  } else {
    current.text += static_cast<char>(byte);
  }
}

}  // namespace bench
