/*
 * Checks what a user is told when a serial device cannot be opened: why access was refused, which
 * processes hold it, and what the error means for that kind of device. The advice is checked from
 * facts filled in by hand and then through a real open, refused in a child that gave up root.
 * Holders are read from a /proc tree built by the test, for the order and the odd entries, and
 * then from the real one. Names of users, groups and processes are expected quoted and escaped
 * where they hold spaces or control characters.
 */
#include "host/device_access.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/lines/tty_line.h"
#include "host/pty_peer.h"
#include "support/subprocess.h"

namespace {

// `advice` is just what follows the system's text for EACCES; an empty one means that this text
// stands alone.
struct AdviceCase {
  const char* what;
  host::DeviceAccess access;
  const char* advice;
};

TEST(AccessAdvice, SaysWhatWouldLetTheUserIn) {
  const std::string denied = std::strerror(EACCES);
  // In the last row the quotes keep 'dial out' one word for the shell that gets the command, and
  // ESC and BEL are written out as \x1B and \x07.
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
  ASSERT_EQ(::chmod(pty.path().c_str(), 0660), 0);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  pid_t child = ::fork();
  if (child == 0) {
    ::close(fds[0]);
    // Sent back as it is if root cannot be given up, so that failure is not mistaken for a refused
    // open.
    std::string error = "setuid failed";
    // The groups go first, while the process is still root: after setuid it may no longer change
    // them, and a group kept from root could let it open the device.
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
  // read gives 0 once the child's end is closed, which needs this process's own write end closed
  // before the loop.
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) error.append(buf, static_cast<size_t>(n));
  ::close(fds[0]);
  ::waitpid(child, nullptr, 0);
  // Where this machine has no entry for the group or the user, the number is expected in place of
  // the name.
  const group* g = ::getgrgid(kGroup);
  std::string name = g ? g->gr_name : std::to_string(kGroup);
  const passwd* nobody = ::getpwuid(65534);
  std::string user = nobody ? nobody->pw_name : "65534";
  EXPECT_EQ(error, std::string(std::strerror(EACCES)) + ": it belongs to group " + name +
                       "; join it (sudo usermod -aG " + name + " " + user + ") and log in again");
}

// A /proc of the test's own: processes with their names and open files.
class FakeProc : public ::testing::Test {
 protected:
  // An ordinary empty file takes the place of the device, so these tests need neither hardware nor
  // root.
  void SetUp() override {
    root_ = ::testing::TempDir() + "quivelan-proc-XXXXXX";
    ASSERT_NE(::mkdtemp(root_.data()), nullptr);
    device_ = root_ + "/ttyUSB0";
    std::ofstream(device_) << "";
    other_ = root_ + "/other";
    std::ofstream(other_) << "";
  }
  void TearDown() override { std::filesystem::remove_all(root_); }
  // Process `pid`, named `name` ("" for no comm file), with `fds` open.
  void Process(int pid, const std::string& name, const std::vector<std::string>& fds) {
    const std::string dir = root_ + "/proc/" + std::to_string(pid);
    std::filesystem::create_directories(dir + "/fd");
    if (!name.empty()) std::ofstream(dir + "/comm") << name << "\n";
    // The numbers start at 3, past the standard streams. A link's target need not exist, so a
    // process can have "/nonexistent" open.
    for (size_t fd = 0; fd < fds.size(); fd++)
      std::filesystem::create_symlink(fds[fd], dir + "/fd/" + std::to_string(fd + 3));
  }
  std::vector<host::DeviceHolder> Holders() { return host::DeviceHolders(device_, root_ + "/proc"); }

  std::string root_, device_, other_;
};

// Made as 4250, 4242, 77, this process and 5000, found as 4242, 4250 and 5000: sorted, without the
// one that holds other files, the program itself and the folder whose name is no number.
TEST_F(FakeProc, HoldersAreTheOtherProcessesWithTheDeviceOpenInPidOrder) {
  Process(4250, "minicom", {other_, device_});
  Process(4242, "cat", {device_});
  Process(77, "bash", {other_, "/nonexistent"});
  Process(::getpid(), "quivelan", {device_});  // the program itself is no other
  Process(5000, "", {device_});                // no name to read
  std::filesystem::create_directories(root_ + "/proc/sys/fd");
  std::filesystem::create_symlink(device_, root_ + "/proc/sys/fd/3");  // not a process
  const std::vector<host::DeviceHolder> holders = Holders();
  ASSERT_EQ(holders.size(), 3u);
  EXPECT_EQ(holders[0].pid, 4242);
  EXPECT_EQ(holders[0].name, "cat");
  EXPECT_EQ(holders[1].pid, 4250);
  // The name given to a process without one has a space in it, so HoldersText quotes it.
  EXPECT_EQ(holders[2].name, "a program");
  EXPECT_EQ(host::HoldersText(holders), "cat (pid 4242), minicom (pid 4250) and 'a program' (pid 5000)");
  EXPECT_EQ(host::HoldersText({holders[0]}), "cat (pid 4242)");
  EXPECT_EQ(host::HoldersText({}), "");
  EXPECT_TRUE(host::DeviceHolders(root_ + "/missing", root_ + "/proc").empty());
}

// A name from /proc is anybody's to choose: shown as any outside value is.
TEST_F(FakeProc, ANameIsShownSafely) {
  Process(4242, "\x1b]0;X\a", {device_});
  EXPECT_EQ(host::HoldersText(Holders()), "'\\x1B]0;X\\x07' (pid 4242)");
}

// The real /proc, with a real program holding a pty.
TEST(DeviceHolders, FindsARunningProgramThatHoldsTheDevice) {
  testing_support::PtyPeer pty;
  ASSERT_TRUE(pty.ok());
  testing_support::HoldingProcess sleeper(pty.path(), false);
  ASSERT_TRUE(sleeper.ok());
  const std::vector<host::DeviceHolder> holders = host::DeviceHolders(pty.path());
  ASSERT_EQ(holders.size(), 1u) << host::HoldersText(holders);  // the test's own open is not counted
  EXPECT_EQ(holders[0].pid, sleeper.pid());
  EXPECT_EQ(holders[0].name, "sleep");
}

struct RefusalCase {
  const char* path;
  int error;
  std::string said;
};

TEST(OpenRefusal, SaysWhoHasItOrWhatABluetoothAdapterNeeds) {
  const std::string bluetooth =
      ": the Bluetooth adapter took no connection: is it powered (in the car, the ignition "
      "on), in reach, and not connected to a phone or another computer?";
  // The Bluetooth hint needs both an rfcomm path and a failed connection: EHOSTDOWN on ttyUSB0 and
  // ENXIO on rfcomm0 give the system's text alone. EBUSY on a path that does not exist has no
  // holder to name.
  const RefusalCase cases[] = {
      {"/nonexistent/ttyUSB0", EBUSY, "in use by another program"},
      {"/dev/rfcomm0", EHOSTDOWN, std::strerror(EHOSTDOWN) + bluetooth},
      {"/dev/rfcomm1", ECONNREFUSED, std::strerror(ECONNREFUSED) + bluetooth},
      {"/dev/ttyUSB0", EHOSTDOWN, std::strerror(EHOSTDOWN)},
      {"/dev/rfcomm0", ENXIO, std::strerror(ENXIO)},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(host::OpenRefusal(c.path, c.error), c.said);
  }
}

}  // namespace
