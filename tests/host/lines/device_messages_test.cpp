// What the whole program says when the device it is given cannot serve: one that is not
// there names those this computer has, and one whose answers another program takes
// names that program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/app.h"
#include "host/lines/adapter_search.h"
#include "host/pty_peer.h"
#include "host/run.h"
#include "support/subprocess.h"

namespace {

namespace fs = std::filesystem;
using testing_support::AnsweringPeer;
using testing_support::PtyPeer;

// A /dev and a /sys of the test's own: device names linked to ptys, and for the built-in
// ports what the kernel says of their UART.
class DeviceTree : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = ::testing::TempDir() + "quivelan-tree-XXXXXX";
    ASSERT_NE(::mkdtemp(root_.data()), nullptr);
    roots_.dev = root_ + "/dev";
    roots_.sys = root_ + "/sys";
    fs::create_directories(roots_.dev);
    fs::create_directories(roots_.sys + "/class/tty");
  }
  void TearDown() override { fs::remove_all(root_); }

  std::string Device(const std::string& name) {
    ptys_.push_back(std::make_unique<PtyPeer>());
    fs::create_symlink(ptys_.back()->path(), roots_.dev + "/" + name);
    return roots_.dev + "/" + name;
  }
  // A built-in port; `uart_type` as the kernel numbers it (0: none found), -1 for a
  // port the kernel has no device behind.
  std::string Port(const std::string& name, int uart_type) {
    std::string path = Device(name);
    const std::string tty = roots_.sys + "/class/tty/" + name;
    fs::create_directories(tty);
    if (uart_type >= 0) {
      fs::create_directories(tty + "/device");
      std::ofstream(tty + "/type") << uart_type << "\n";
    }
    return path;
  }

  // The whole program on COM1=`value`: its exit code, and what it said on standard error.
  int Run(const std::string& value, std::string* said) {
    std::map<std::string, std::string> vars = {{"QUIVELAN_COM1", value}, {"QUIVELAN_COM2", "none"}};
    auto env = [&vars](const char* name) -> const char* {
      auto it = vars.find(name);
      return it == vars.end() ? nullptr : it->second.c_str();
    };
    testing::internal::CaptureStderr();
    int code = host::RunProgram({}, env, QuivelanMain, true, roots_);
    *said = testing::internal::GetCapturedStderr();
    return code;
  }

  std::string root_;
  host::DeviceRoots roots_;
  std::vector<std::unique_ptr<PtyPeer>> ptys_;
};

TEST_F(DeviceTree, TheDevicesPresentAreAdaptersThenThePortsWithAUart) {
  const std::string usb10 = Device("ttyUSB10"), usb2 = Device("ttyUSB2"), acm0 = Device("ttyACM0");
  const std::string rfcomm0 = Device("rfcomm0");
  const std::string s0 = Port("ttyS0", 4);
  Port("ttyS1", 0);                              // a port the PC does not have
  Port("ttyS2", -1);                             // nor this
  std::ofstream(roots_.dev + "/ttyUSB3") << "";  // not a device
  EXPECT_EQ(host::SerialDevicesPresent(roots_.dev, roots_.sys),
            (std::vector<std::string>{usb2, usb10, acm0, rfcomm0, s0}));
  EXPECT_EQ(host::SerialDevicesPresent(root_ + "/none", roots_.sys), std::vector<std::string>{});
}

struct MissingCase {
  const char* what;
  std::string value;
  std::string said;
};

TEST_F(DeviceTree, ADeviceThatIsNotThereNamesThoseThisComputerHas) {
  const std::string enoent = std::strerror(ENOENT);
  const std::string usb0 = Device("ttyUSB0"), s0 = Port("ttyS0", 4);
  Port("ttyS1", 0);
  const std::string rfcomm0 = roots_.dev + "/rfcomm0";
  const MissingCase cases[] = {
      {"a USB adapter", roots_.dev + "/ttyUSB7",
       enoent + "; this computer has " + usb0 + " and " + s0 + " (QUIVELAN_COM1=auto looks on each USB and " +
           "Bluetooth one)"},
      {"its speed to be found too", roots_.dev + "/ttyUSB7@auto",
       enoent + "; this computer has " + usb0 + " and " + s0 + " (QUIVELAN_COM1=auto looks on each USB and " +
           "Bluetooth one)"},
      {"Bluetooth not bound yet", rfcomm0,
       enoent + ": a Bluetooth adapter is there once paired and bound (sudo rfcomm bind rfcomm0 ADDRESS, the " +
           "address bluetoothctl devices shows); this computer has " + usb0 + " and " + s0 +
           " (QUIVELAN_COM1=auto looks on each USB and Bluetooth one)"},
  };
  for (const MissingCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::string said;
    EXPECT_EQ(Run(c.value, &said), host::kWiringRefused);
    EXPECT_EQ(said, "quivelan: QUIVELAN_COM1=" + c.value + ": " + c.said + "\n");
  }
}

TEST_F(DeviceTree, WithNoSerialDeviceAtAllItAsksWhetherTheAdapterIsPluggedIn) {
  Port("ttyS0", 0);
  const std::string value = roots_.dev + "/ttyUSB0";
  std::string said;
  EXPECT_EQ(Run(value, &said), host::kWiringRefused);
  EXPECT_EQ(said, "quivelan: QUIVELAN_COM1=" + value + ": " + std::strerror(ENOENT) +
                      "; this computer has no serial device now (no ttyUSB, ttyACM, rfcomm, nor a ttyS with a " +
                      "UART): is the adapter plugged in?\n");
}

// `auto` probes only adapters' devices; a built-in port with a UART is said, not probed.
TEST_F(DeviceTree, AutoNamesTheBuiltInPortItDoesNotTry) {
  const std::string s0 = Port("ttyS0", 4);
  std::string said;
  EXPECT_EQ(Run("auto", &said), host::kWiringRefused);
  EXPECT_EQ(said, "quivelan: QUIVELAN_COM1=auto: no serial device found (" + host::SerialDevicePatterns() +
                      "); this computer has " + s0 + ", which auto does not try: name it (QUIVELAN_COM1=" + s0 +
                      "@auto)\n");
  EXPECT_EQ(ptys_.back()->Read(1, 50), "") << "the port was probed";
}

// Another program reading the adapter's device (a `cat` left open in another terminal)
// takes the answers before the program sees them, without a lock to tell: the program
// names it, whether it looked for the speed or was given it.
TEST(QuivelanBinary, AProgramThatTakesTheAnswersIsNamed) {
  for (const char* speed : {"@auto", ""}) {
    SCOPED_TRACE(speed);
    AnsweringPeer adapter("?\r\r>");
    ASSERT_TRUE(adapter.pty().ok());
    testing_support::HoldingProcess reader(adapter.pty().path(), true);
    ASSERT_TRUE(reader.ok());
    const std::string value = adapter.pty().path() + speed;
    testing_support::ProcessResult r =
        testing_support::RunProcess(QUIVELAN_BINARY, {}, {"QUIVELAN_COM1=" + value, "QUIVELAN_COM2=none"});
    // Either the search heard nothing, or the program found no chip in what was left.
    EXPECT_TRUE(r.exit_code == 1 || r.exit_code == 2) << r.exit_code;
    EXPECT_NE(r.err.find("QUIVELAN_COM1=" + value + ": "), std::string::npos) << r.err;
    // The test's own look at the line has it open too.
    EXPECT_NE(r.err.find(" in use by "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("cat (pid " + std::to_string(reader.pid()) + ")"), std::string::npos) << r.err;
    EXPECT_TRUE(r.err.ends_with("take the answers: end it first\n") ||
                r.err.ends_with("takes the answers: end it first\n"))
        << r.err;
  }
}

// A device that brought nothing back while another program has it open: that program may
// be the one that read it first, and is named as one that may. A device that did bring
// something blames nobody.
TEST(QuivelanBinary, ASilentDeviceNamesWhoElseHasItOpen) {
  PtyPeer silent(/*observe=*/false);
  ASSERT_TRUE(silent.ok());
  testing_support::HoldingProcess sleeper(silent.path(), false);
  ASSERT_TRUE(sleeper.ok());
  std::string value = silent.path() + "@auto";
  testing_support::ProcessResult r =
      testing_support::RunProcess(QUIVELAN_BINARY, {}, {"QUIVELAN_COM1=" + value, "QUIVELAN_COM2=none"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.err, "quivelan: QUIVELAN_COM1=" + value + ": no adapter answers at " + host::AdapterSpeedList() +
                       " baud; in use by sleep (pid " + std::to_string(sleeper.pid()) +
                       "), which may take the answers: end it first\n");

  AnsweringPeer noise("\xE3\x1F");  // never a prompt
  testing_support::HoldingProcess holder(noise.pty().path(), false);
  ASSERT_TRUE(noise.pty().ok() && holder.ok());
  value = noise.pty().path() + "@auto";
  r = testing_support::RunProcess(QUIVELAN_BINARY, {}, {"QUIVELAN_COM1=" + value, "QUIVELAN_COM2=none"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.err,
            "quivelan: QUIVELAN_COM1=" + value + ": no adapter answers at " + host::AdapterSpeedList() + " baud\n");
}

}  // namespace
