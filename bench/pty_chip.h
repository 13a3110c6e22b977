// The simulated chip on a pty's master side, on the real clock, for the benchmarks that
// run a real program on the slave side as it would meet an adapter.
#pragma once

#include <fcntl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "devices/elm_chip.h"
#include "pc/scheduler.h"

namespace bench {

// The program named on the command line (or `fallback`), as an absolute path, since
// the child runs in a folder of its own.
inline std::string ProgramPath(int argc, char** argv, const char* fallback) {
  std::string binary = argc > 1 ? argv[1] : fallback;
  if (binary.find('/') == std::string::npos) binary = "./" + binary;
  char cwd[4096];
  if (binary[0] != '/' && ::getcwd(cwd, sizeof cwd)) binary = std::string(cwd) + "/" + binary;
  return binary;
}

// A pty whose slave side is held open, raw, so that nothing is echoed before the
// program opens it and the master never sees a hang-up between its opens. False, with
// the reason on standard error, when none could be had.
struct PtyPair {
  int master = -1;
  int slave = -1;
  std::string slave_path;
};
inline bool OpenRawPty(PtyPair& pty) {
  pty.master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (pty.master < 0 || ::grantpt(pty.master) != 0 || ::unlockpt(pty.master) != 0) {
    std::perror("pty");
    return false;
  }
  pty.slave_path = ::ptsname(pty.master);
  pty.slave = ::open(pty.slave_path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios raw{};
  ::tcgetattr(pty.slave, &raw);
  ::cfmakeraw(&raw);
  ::tcsetattr(pty.slave, TCSANOW, &raw);
  return true;
}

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
