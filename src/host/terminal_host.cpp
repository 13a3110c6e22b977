/*
 * Keeps machine time as nanoseconds on the steady clock since construction, and reads the local
 * time of day once, at the start. The signal handler just records its number: WaitUntil then
 * returns without sleeping, and PendingStop turns the number into an exit code. Keys, refreshes
 * and output go through the attached Terminal; without one, output falls back to PosixHost.
 */
#include "host/terminal_host.h"

#include <poll.h>

#include <csignal>
#include <ctime>

namespace host {

namespace {

volatile std::sig_atomic_t stop_signal = 0;

void OnStopSignal(int signal) { stop_signal = signal; }

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

}  // namespace

TerminalHost::TerminalHost() : start_(std::chrono::steady_clock::now()) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  time_of_day_ = pc::Seconds(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
  struct sigaction sa {};
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  for (int s : kStopSignals) sigaction(s, &sa, nullptr);
}

TerminalHost::~TerminalHost() {
  for (int s : kStopSignals) std::signal(s, SIG_DFL);
}

pc::Time TerminalHost::Now() {
  return pc::Nanoseconds(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start_).count());
}

void TerminalHost::WaitUntil(pc::Time until) {
  // The number is never cleared here, so after a stop signal each later wait returns at once.
  if (stop_signal) return;
  int timeout_ms = -1;
  if (until != pc::kNever) {
    pc::Time left = until - Now();
    if (left.ns <= 0) return;
    // Rounded up, so that poll does not wake early and spin on a zero timeout: 1,500,000 ns left
    // gives 2 ms.
    timeout_ms = static_cast<int>((left.ns + 999999) / 1000000);
  }
  struct pollfd p {};
  p.fd = terminal_ ? terminal_->fd() : -1;  // poll ignores a negative descriptor
  p.events = POLLIN;
  int n = ::poll(&p, 1, timeout_ms);
  if (n > 0 && (p.revents & POLLIN) && terminal_) terminal_->Readable();
}

void TerminalHost::Service() {
  if (terminal_) terminal_->Service();
}

int TerminalHost::PendingStop() { return stop_signal ? 128 + stop_signal : 0; }

uint16_t TerminalHost::WriteConsole(std::string_view bytes) {
  return terminal_ ? terminal_->WriteConsole(bytes) : PosixHost::WriteConsole(bytes);
}

uint16_t TerminalHost::WriteError(std::string_view bytes) {
  return terminal_ ? terminal_->WriteError(bytes) : PosixHost::WriteError(bytes);
}

}  // namespace host
