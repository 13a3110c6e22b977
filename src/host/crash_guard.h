// What a crash must still put back: the terminal and the serial devices. The handler
// of a fatal signal (a bad access, an abort) restores each from settings kept ready
// beforehand, with nothing but write(), tcsetattr() and ioctl(), and then lets the
// signal end the process as it would have.
#pragma once

#include <termios.h>

#include <string_view>

namespace host {

// One tty as it was found: its modes, its modem lines (when `modem` is not negative),
// whether it was taken for this program alone, and bytes that bring a terminal back to
// its ordinary screen.
struct TtyRestore {
  int fd = -1;
  termios saved{};
  int modem = -1;
  bool exclusive = false;
  int reset_fd = -1;
  std::string_view reset;
};

// Keeps `tty` ready for the crash handler. A guard number, or -1 when all are taken;
// the guards are restored in the reverse order of taking, as the exit procedures do.
int GuardTty(const TtyRestore& tty);
void ReleaseTty(int guard);

// Handlers for SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP and SIGSYS, on a stack
// of their own (a stack overflow is one of the crashes). Whatever handled them before
// (a sanitizer's report) still has them afterwards.
void InstallCrashHandlers();

// Restores everything guarded, as the handler does (for tests).
void RestoreGuardedTtys();

}  // namespace host
