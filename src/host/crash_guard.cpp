#include "host/crash_guard.h"

#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace host {

namespace {

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS};
constexpr size_t kGuards = 8;
constexpr size_t kResetMax = 256;

// Filled in before `taken` is set and emptied after it is cleared, so that the handler
// sees each guard whole or not at all.
struct Guard {
  std::atomic<int> taken{0};  // 0 free, else the order of taking
  int fd = -1;
  termios saved{};
  int modem = -1;
  bool exclusive = false;
  int reset_fd = -1;
  char reset[kResetMax]{};
  size_t reset_length = 0;
};
static_assert(std::atomic<int>::is_always_lock_free);

Guard guards[kGuards];
std::atomic<int> taken_count{0};
struct sigaction previous[sizeof kCrashSignals / sizeof kCrashSignals[0]];
bool installed = false;
alignas(16) char alternate_stack[64 * 1024];

void OnCrash(int signal, siginfo_t* info, void*) {
  int saved_errno = errno;
  RestoreGuardedTtys();
  // A fault comes back when the instruction runs again and meets what handled it
  // before (a sanitizer's report); a signal that was sent (or raised by abort) is sent
  // again and ends the process as its default would.
  const bool sent = info == nullptr || info->si_code <= 0;
  for (size_t i = 0; i < std::size(kCrashSignals); i++) {
    if (kCrashSignals[i] != signal) continue;
    if (sent) {
      ::signal(signal, SIG_DFL);
    } else {
      ::sigaction(signal, &previous[i], nullptr);
    }
  }
  if (sent) ::raise(signal);
  errno = saved_errno;
}

}  // namespace

int GuardTty(const TtyRestore& tty) {
  for (Guard& slot : guards) {
    if (slot.taken.load() != 0) continue;
    slot.fd = tty.fd;
    slot.saved = tty.saved;
    slot.modem = tty.modem;
    slot.exclusive = tty.exclusive;
    slot.reset_fd = tty.reset_fd;
    slot.reset_length = std::min(tty.reset.size(), kResetMax);
    if (slot.reset_length > 0) std::memcpy(slot.reset, tty.reset.data(), slot.reset_length);
    slot.taken.store(taken_count.fetch_add(1) + 1);
    return static_cast<int>(&slot - guards);
  }
  return -1;
}

void ReleaseTty(int guard) {
  if (guard < 0 || static_cast<size_t>(guard) >= kGuards) return;
  guards[guard].taken.store(0);
}

void RestoreGuardedTtys() {
  // Newest first, without sorting: a handler has no room for more.
  int below = 0x7FFFFFFF;
  for (;;) {
    Guard* next = nullptr;
    int order = 0;
    for (Guard& slot : guards) {
      int taken = slot.taken.load();
      if (taken != 0 && taken < below && taken > order) {
        order = taken;
        next = &slot;
      }
    }
    if (next == nullptr) return;
    below = order;
    if (next->reset_fd >= 0 && next->reset_length > 0 && ::write(next->reset_fd, next->reset, next->reset_length) < 0) {
      // Nothing more can be done about the screen; the modes still go back.
    }
    ::tcsetattr(next->fd, TCSANOW, &next->saved);
    if (next->modem >= 0) ::ioctl(next->fd, TIOCMSET, &next->modem);
    if (next->exclusive) ::ioctl(next->fd, TIOCNXCL);
  }
}

void InstallCrashHandlers() {
  if (installed) return;
  installed = true;
  stack_t current{};
  if (::sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE)) {
    stack_t ours{};
    ours.ss_sp = alternate_stack;
    ours.ss_size = sizeof alternate_stack;
    ::sigaltstack(&ours, nullptr);
  }
  struct sigaction action {};
  action.sa_sigaction = OnCrash;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (size_t i = 0; i < std::size(kCrashSignals); i++) ::sigaction(kCrashSignals[i], &action, &previous[i]);
}

}  // namespace host
