/*
 * Crashes child processes on purpose and checks from the parent that a guarded terminal gets its
 * modes and its reset bytes back. The child guards the tty, switches it to raw mode, installs the
 * handlers and then crashes, in that order. The parent sees the result through the
 * pseudo-terminal, whose settings outlive the child, and through a pipe that stands in for the
 * screen. A second test calls the restore directly, without a crash, to check its order and the
 * effect of a release.
 */
#include "host/crash_guard.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "host/pty_peer.h"
#include "support/sanitizer.h"

namespace {

// Starts at 1 and counts up, so the end at 0 is not reached before the stack runs out: at 1 KB or
// more a call, 8 MB last for about 8000 calls. The volatile array and the addition after the call
// keep each frame in use, so the recursion cannot become a loop.
int Deeper(int n) {
  volatile char pad[1024];
  pad[0] = static_cast<char>(n);
  return n == 0 ? pad[0] : Deeper(n + 1) + pad[0];
}

struct CrashCase {
  const char* what;
  int signal;
  void (*crash)();
  // Matters under a sanitizer, which handles real faults itself and exits with a code of its own
  // instead of dying of the signal.
  bool fault = false;  // a real one, not a signal sent
};

const CrashCase kCrashes[] = {
    // Not through a null pointer, which the undefined-behaviour sanitizer would report
    // before it faults.
    {"a bad access", SIGSEGV,
     [] {
       volatile int* volatile nowhere = reinterpret_cast<int*>(uintptr_t{16});
       *nowhere = 1;
     },
     true},
    {"a stack overflow", SIGSEGV, [] { std::exit(Deeper(1)); }, true},
    {"an abort", SIGABRT, [] { std::abort(); }},
    {"a bus error sent", SIGBUS, [] { ::raise(SIGBUS); }},
    {"an arithmetic fault sent", SIGFPE, [] { ::kill(::getpid(), SIGFPE); }},
    {"an illegal instruction sent", SIGILL, [] { ::raise(SIGILL); }},
    {"a trap", SIGTRAP, [] { ::raise(SIGTRAP); }},
    {"a bad system call", SIGSYS, [] { ::raise(SIGSYS); }},
};

// The crash handler puts back the device's modes and the terminal's screen, then the
// process ends by the signal it met.
TEST(CrashGuard, ACrashPutsBackWhatWasGuardedAndDiesOfItsSignal) {
  for (const CrashCase& c : kCrashes) {
    SCOPED_TRACE(c.what);
    testing_support::PtyPeer pty;
    ASSERT_TRUE(pty.ok());
    const termios before = pty.Settings();
    int screen[2];
    ASSERT_EQ(::pipe(screen), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      rlimit no_core{0, 0};
      ::setrlimit(RLIMIT_CORE, &no_core);
      int fd = ::open(pty.path().c_str(), O_RDWR | O_NOCTTY);
      termios saved{};
      // The child's own failures exit with 100 to 102, so the parent can tell them from a
      // sanitizer's exit, which it expects below 100.
      if (fd < 0 || ::tcgetattr(fd, &saved) != 0) ::_exit(100);
      host::TtyRestore tty;
      tty.fd = fd;
      tty.saved = saved;
      tty.reset_fd = screen[1];
      tty.reset = "\x1b[?1049l";
      // The modes are saved and guarded before the switch to raw, or the restore would put the raw
      // ones back.
      if (host::GuardTty(tty) < 0) ::_exit(101);
      termios raw = saved;
      ::cfmakeraw(&raw);
      ::cfsetspeed(&raw, B1200);
      ::tcsetattr(fd, TCSANOW, &raw);
      host::InstallCrashHandlers();
      c.crash();
      ::_exit(102);  // it did not crash
    }
    ::close(screen[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    if (testing_support::kSanitized && c.fault) {
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_NE(WEXITSTATUS(status), 0);
      EXPECT_LT(WEXITSTATUS(status), 100);
    } else {
      ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
      EXPECT_EQ(WTERMSIG(status), c.signal);
    }
    char got[32] = {};
    // The sequence is eight bytes, the escape character included. They wait in the pipe after the
    // child's death, and a count of eight shows that the reset was written once.
    EXPECT_EQ(::read(screen[0], got, sizeof got), 8);
    EXPECT_STREQ(got, "\x1b[?1049l");
    ::close(screen[0]);
    termios after = pty.Settings();
    testing_support::ExpectSameModes(before, after);
    EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
  }
}

TEST(CrashGuard, ReleasedTtysAreLeftAloneAndTheNewestComesBackFirst) {
  int out[2];
  // Without O_NONBLOCK the read below would hang if nothing had been written.
  ASSERT_EQ(::pipe2(out, O_NONBLOCK), 0);
  testing_support::PtyPeer a, b;
  ASSERT_TRUE(a.ok() && b.ok());
  termios modes = a.Settings();
  host::TtyRestore first, second, released;
  first.fd = second.fd = released.fd = -1;  // no device: only the bytes show
  first.reset_fd = second.reset_fd = released.reset_fd = out[1];
  first.reset = "1";
  second.reset = "2";
  released.reset = "x";
  first.saved = second.saved = released.saved = modes;
  int g1 = host::GuardTty(first);
  int gx = host::GuardTty(released);
  int g2 = host::GuardTty(second);
  // Releases the middle one of three, so the two around it must still be restored, the later one
  // first: "2", then "1".
  host::ReleaseTty(gx);
  host::RestoreGuardedTtys();
  host::ReleaseTty(g1);
  host::ReleaseTty(g2);
  // With all released this must write nothing; a further byte would make the count below more than
  // 2.
  host::RestoreGuardedTtys();
  char got[8] = {};
  EXPECT_EQ(::read(out[0], got, sizeof got), 2);
  EXPECT_STREQ(got, "21");
  ::close(out[0]);
  ::close(out[1]);
}

}  // namespace
