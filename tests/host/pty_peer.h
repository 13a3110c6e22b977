// The far side of a pty: a test plays the serial device that the program's line is on.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <string_view>
#include <thread>

namespace testing_support {

class PtyPeer {
 public:
  // `observe`: the test keeps the device open too, to look at its settings (a program
  // that looks for who else has the device finds the test).
  explicit PtyPeer(bool observe = true) : observe_(observe) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    path_ = ::ptsname(master_);
    // The test's own look at the device's settings, open before the line takes it.
    if (observe_) observer_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  }
  ~PtyPeer() {
    CloseMaster();
    if (observer_ >= 0) ::close(observer_);
  }
  PtyPeer(const PtyPeer&) = delete;
  PtyPeer& operator=(const PtyPeer&) = delete;

  bool ok() const { return master_ >= 0 && (observer_ >= 0 || !observe_); }
  const std::string& path() const { return path_; }
  int master() const { return master_; }

  void Write(std::string_view bytes) {
    while (!bytes.empty()) {
      ssize_t n = ::write(master_, bytes.data(), bytes.size());
      if (n <= 0) return;
      bytes.remove_prefix(static_cast<size_t>(n));
    }
  }
  // What has come from the line so far, waiting up to `timeout_ms` for each piece
  // until there are `count` bytes.
  std::string Read(size_t count, int timeout_ms) {
    std::string got;
    while (got.size() < count) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, timeout_ms) <= 0) break;
      char buf[4096];
      ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
    return got;
  }
  void CloseMaster() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }

  termios Settings() const {
    termios t{};
    ::tcgetattr(observer_, &t);
    return t;
  }
  void SetSettings(const termios& t) { ::tcsetattr(observer_, TCSANOW, &t); }

 private:
  bool observe_;
  int master_ = -1;
  int observer_ = -1;
  std::string path_;
};

// The far side of a pty that answers every line it gets with `answer`, from its own thread.
class AnsweringPeer {
 public:
  explicit AnsweringPeer(std::string answer, int lines = 1000) : answer_(std::move(answer)), lines_(lines) {
    thread_ = std::thread([this] { Serve(); });
  }
  ~AnsweringPeer() { Stop(); }
  PtyPeer& pty() { return pty_; }
  // What came from the line; the peer stops listening.
  std::string heard() {
    Stop();
    return heard_;
  }

 private:
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  void Serve() {
    while (!stop_) {
      pollfd p{pty_.master(), POLLIN, 0};
      if (::poll(&p, 1, 10) <= 0) continue;
      char buf[256];
      ssize_t n = ::read(pty_.master(), buf, sizeof buf);
      if (n <= 0) continue;
      for (ssize_t i = 0; i < n; i++) {
        heard_ += buf[i];
        if (buf[i] == '\r' && lines_-- > 0) pty_.Write(answer_);
      }
    }
  }

  PtyPeer pty_;
  std::string answer_;
  int lines_;
  std::string heard_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// The four mode words of a line are as they were: the program put the device back.
inline void ExpectSameModes(const termios& before, const termios& after) {
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_oflag, before.c_oflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(after.c_lflag, before.c_lflag);
}

}  // namespace testing_support
