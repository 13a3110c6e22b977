// A real-time host for a run on the terminal: the host's clock, sleeps in poll(2) on
// the keyboard until a key comes or the machine's next event is due, and SIGINT,
// SIGTERM and SIGHUP as a stop of the program (exit code 128 + the signal), so that
// the exit procedures run and the terminal is restored. Files and line output as
// PosixHost; until the host's own poll loop drives the terminal, this one does.
#pragma once

#include <chrono>

#include "host/posix_host.h"
#include "host/terminal.h"

namespace host {

class TerminalHost : public PosixHost {
 public:
  TerminalHost();
  ~TerminalHost() override;

  void Attach(Terminal* terminal) { terminal_ = terminal; }

  bool RealTime() const override { return true; }
  pc::Time Now() override;
  pc::Time TimeOfDayAtStart() override { return time_of_day_; }
  void WaitUntil(pc::Time until) override;
  void Service() override;
  int PendingStop() override;
  uint16_t WriteConsole(std::string_view bytes) override;
  uint16_t WriteError(std::string_view bytes) override;

 private:
  std::chrono::steady_clock::time_point start_;
  pc::Time time_of_day_;
  Terminal* terminal_ = nullptr;
};

}  // namespace host
