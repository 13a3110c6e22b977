/*
 * Checks the text a refused serial device gives, first from hand-made DeviceAccess values in a
 * table, then from a real open that the kernel turns down. The second test needs root: it hands a
 * pty to a group, forks, lets the child give up its rights and try the device, and gets the
 * child's error text back over a pipe.
 */
#include "host/device_access.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "host/lines/tty_line.h"
#include "host/pty_peer.h"

namespace {

struct AdviceCase {
  const char* what;
  host::DeviceAccess access;
  // Joined straight onto the EACCES text, so each one brings its own colon or space; empty means
  // the bare error text.
  const char* advice;
};

TEST(AccessAdvice, SaysWhatWouldLetTheUserIn) {
  const std::string denied = std::strerror(EACCES);
  const AdviceCase cases[] = {
      {"outside the group",
       {"ann", "dialout", true, false, false},
       ": it belongs to group dialout; join it (sudo usermod -aG dialout ann) and log in again"},
      {"joined, not logged in again",
       {"ann", "dialout", true, false, true},
       ": you are in its group dialout since your last login; log in again (or run: newgrp dialout)"},
      {"a group that may not use it",
       {"ann", "root", false, false, false},
       " (its group root may not use it either): ask for access to it"},
      {"in the group already: something else", {"ann", "dialout", true, true, true}, ""},
      {"names from the databases are shown safely",
       {"a\x1b]0;X\a", "dial out", true, false, false},
       ": it belongs to group 'dial out'; join it (sudo usermod -aG 'dial out' 'a\\x1B]0;X\\x07') and log in again"},
  };
  for (const AdviceCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(host::AccessAdvice(c.access), denied + c.advice);
  }
}

// A user outside the device's group, as a serial adapter of root:dialout 0660 meets
// it: the superuser gives the device away and becomes nobody to open it.
TEST(AccessAdvice, ARefusedSerialDeviceNamesItsGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs to become another user";
  testing_support::PtyPeer pty;
  ASSERT_TRUE(pty.ok());
  const gid_t kGroup = 20;  // dialout on Debian; any group nobody is not in does
  ASSERT_EQ(::chown(pty.path().c_str(), 0, kGroup), 0);
  // Owner and group may read and write, others get nothing, so a user outside the group meets
  // EACCES.
  ASSERT_EQ(::chmod(pty.path().c_str(), 0660), 0);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    // Sent as it is when a step of giving up root fails, so the comparison in the parent shows it.
    std::string error = "setuid failed";
    // The groups go before the user: once setuid has given up root, the process may not change
    // them any more.
    if (::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0) {
      if (host::TtyLine::Open(pty.path(), 0, &error)) error = "opened";
    }
    ssize_t ignored = ::write(fds[1], error.data(), error.size());
    (void)ignored;
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string error;
  char buf[512];
  // Ends when no write end is left open, which is why the parent closes its own first.
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) error.append(buf, static_cast<size_t>(n));
  ::close(fds[0]);
  ::waitpid(child, nullptr, 0);
  const group* g = ::getgrgid(kGroup);
  // Without an entry in the database the number stands in for the name.
  std::string name = g ? g->gr_name : std::to_string(kGroup);
  const passwd* nobody = ::getpwuid(65534);
  std::string user = nobody ? nobody->pw_name : "65534";
  EXPECT_EQ(error, std::string(std::strerror(EACCES)) + ": it belongs to group " + name +
                       "; join it (sudo usermod -aG " + name + " " + user + ") and log in again");
}

}  // namespace
