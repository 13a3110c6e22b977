// A pseudo-terminal for tests of terminal output: the program side as stdio streams,
// the terminal side read back as bytes, and its size set as a window would set it.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace testing_support {

class Pty {
 public:
  Pty(int rows, int columns) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    int slave = open(ptsname(master_), O_RDWR | O_NOCTTY);
    if (slave < 0) return;
    Resize(rows, columns);
    out = fdopen(slave, "w");
    in = fdopen(dup(slave), "r");
  }
  ~Pty() {
    if (out) std::fclose(out);
    if (in) std::fclose(in);
    if (master_ >= 0) close(master_);
  }
  bool ok() const { return out && in; }

  void Resize(int rows, int columns) {
    struct winsize ws {};
    ws.ws_row = static_cast<unsigned short>(rows);
    ws.ws_col = static_cast<unsigned short>(columns);
    ioctl(master_, TIOCSWINSZ, &ws);
  }
  // What the terminal has received since the last call.
  std::string Drain() {
    std::string got;
    char buf[4096];
    struct pollfd p {
      master_, POLLIN, 0
    };
    while (poll(&p, 1, 20) > 0 && (p.revents & POLLIN)) {
      ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
    return got;
  }
  // Typing at the terminal.
  void Type(const std::string& bytes) {
    if (write(master_, bytes.data(), bytes.size()) < 0) std::abort();
  }

  FILE* out = nullptr;
  FILE* in = nullptr;

 private:
  int master_ = -1;
};

}  // namespace testing_support
