// The real computer behind the machine: its clock, its signals, the file descriptors
// that bring input (serial lines, sockets, the terminal, joysticks), standard output
// and files.
#pragma once

#include <signal.h>

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pc/host.h"

struct pollfd;

namespace host {

class PosixHost;

// Something of the real computer that brings input through a file descriptor. Register
// it with PosixHost::Watch; from then on every wait of the host wakes as soon as fd()
// is readable (while WantsRead()) or writable (while WantsWrite()) and calls Readable()
// or Writable() on the program's own thread, between its calls into the machine, never
// concurrently with it. Both are asked again before every wait.
//
// Readable() is also called on hang-up and error, so that the input can read the end of
// file or the error and stop: an input that cannot give more must unwatch itself (or
// stop wanting to read), or the host would wake for it again at once. An input
// unwatches itself when it is destroyed, so the input and the host may go in any order.
class HostInput {
 public:
  virtual ~HostInput();
  virtual int fd() const = 0;
  virtual void Readable() = 0;
  virtual bool WantsRead() const { return true; }
  virtual bool WantsWrite() const { return false; }
  virtual void Writable() {}

  // The host that watches this input, or nullptr.
  PosixHost* watcher() const { return watcher_; }

 private:
  friend class PosixHost;
  PosixHost* watcher_ = nullptr;
};

// Where the console's lines and error text go instead of standard output and error
// (the terminal, which holds error text back while it shows the screen).
class ConsoleStreams {
 public:
  virtual ~ConsoleStreams() = default;
  virtual uint16_t WriteConsole(std::string_view bytes) = 0;
  virtual uint16_t WriteError(std::string_view bytes) = 0;
  virtual void FlushInput() {}
};

class PosixHost : public pc::Host {
 public:
  enum class Clock { kVirtual, kReal };

  // A real clock starts at construction: machine time 0 is now, and the time of day
  // at start is the local time now.
  explicit PosixHost(Clock clock = Clock::kVirtual);
  ~PosixHost() override;
  PosixHost(const PosixHost&) = delete;
  PosixHost& operator=(const PosixHost&) = delete;

  bool RealTime() const override { return clock_ == Clock::kReal; }
  pc::Time Now() override;
  pc::Time TimeOfDayAtStart() override { return time_of_day_at_start_; }
  pc::CivilDate DateAtStart() override { return date_at_start_; }
  bool InputIsConsole() override { return input_is_console_; }
  void set_input_is_console(bool console) { input_is_console_ = console; }
  bool OutputIsConsole() override { return output_is_console_; }
  void set_output_is_console(bool console) { output_is_console_ = console; }
  // Into a file, an fsync; a reader of a pipe that has gone is an error here too.
  uint16_t CommitConsole() override;
  void FlushKeyboard() override;
  // Sleeps in ppoll on the watched inputs until one of them is ready, a stop signal
  // arrives or `until` has come, whichever is first, and serves what is ready.
  void WaitUntil(pc::Time until) override;
  // As WaitUntil, but a sleep that the kernel would end late ends a little early, and the
  // rest is waited out awake, looking at the inputs: never before `until` unless input came.
  void WaitUntilOnTime(pc::Time until) override;
  // Serves whatever input is ready, without sleeping.
  void Service() override;
  // 128 + the number of the stop signal that came, once (SIGPIPE's when standard
  // output's reader has gone); 0 otherwise.
  int PendingStop() override;
  // A stop signal has come and waits for PendingStop.
  bool StopAsked() const;

  void Watch(HostInput* input);
  void Unwatch(HostInput* input);
  bool Watching(const HostInput* input) const;

  // Run before every sleep and on every Service(), so that what the program wrote is
  // shown while it waits (the terminal renderer brings the screen up to date here).
  void AddRefresh(std::function<void()> refresh);

  // Every signal whose default ends the process (SIGINT, SIGTERM, SIGHUP, SIGQUIT,
  // SIGUSR1, SIGALRM, ... and the real-time ones), but the crashes, from now on asks
  // the program to end (PendingStop) and wakes a sleeping wait; SIGPIPE is ignored, so that a peer that closes a socket
  // is a write error and not the end of the process. The destructor puts back what was there. Only one host at a time
  // may catch them.
  void CatchStopSignals();

  // The console's lines and error text through `streams` from now on; null: standard
  // output and error again.
  void RouteConsole(ConsoleStreams* streams) { streams_ = streams; }
  // Called before any console or error text is written (a progress line goes first).
  void BeforeOutput(std::function<void()> hook) { before_output_ = std::move(hook); }
  uint16_t WriteConsole(std::string_view bytes) override;
  uint16_t WriteError(std::string_view bytes) override;
  uint16_t CreateFile(const std::string& name, int* handle) override;
  uint16_t WriteFile(int handle, std::string_view bytes) override;
  uint16_t CloseFile(int handle) override;

 private:
  // True when something was ready (and served).
  bool Poll(const struct timespec* timeout);
  void ReleaseStopSignals();

  Clock clock_;
  struct timespec start_ {};
  pc::Time time_of_day_at_start_{};
  pc::CivilDate date_at_start_{};
  bool input_is_console_ = false;
  bool output_is_console_ = false;
  std::vector<HostInput*> inputs_;
  std::vector<struct pollfd> poll_fds_;
  std::vector<HostInput*> polled_;
  std::vector<std::function<void()>> refreshes_;
  ConsoleStreams* streams_ = nullptr;
  std::function<void()> before_output_;
  bool reader_gone_ = false;
  // How late a sleep has lately ended past the time asked, an average.
  int64_t late_ns_ = 50'000;
  std::vector<std::pair<int, struct sigaction>> saved_actions_;  // and SIGPIPE's
};

// DOS's number for a host error.
uint16_t DosErrorFromErrno(int error);
// All of `bytes` to `fd`, again after EINTR: 0, or the errno that stopped it (on a
// descriptor that would block, EAGAIN with the rest unwritten).
int WriteWhole(int fd, std::string_view bytes);
// The same, with the DOS error, or 0.
uint16_t WriteAll(int fd, std::string_view bytes);
// Console bytes (code page 437) for a terminal: UTF-8, and the controls that the DOS
// console acts on (bell, backspace, tab, line feed, carriage return) as controls; every
// other control code as its glyph, so that no escape sequence can come from the data.
std::string LineOutputText(std::string_view bytes);

}  // namespace host
