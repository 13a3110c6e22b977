/*
 * Checks a serial line backed by a tty device, using a pty whose far side the test plays. Two
 * tests call the conversion to termios directly, with no device. The fixture tests push bytes
 * through the emulated UART and the serial driver to the pty and back, then read the device's
 * settings through the peer's separate descriptor. Opening, exclusive use, restoring on close,
 * queued output and hang-up are covered too. A line must be unplugged from the UART before it is
 * destroyed, and destroyed before the same device is opened again.
 */
#include "host/lines/tty_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "host/crash_guard.h"
#include "host/pty_peer.h"
#include "host/real_machine.h"
#include "serial/serial.h"
#include "support/subprocess.h"

namespace {

using host::TtyLine;
using testing_support::PtyPeer;

struct FormatCase {
  uint8_t lcr;
  tcflag_t size;
  bool parity, odd, stick, two_stop;
};

TEST(LineTermios, FormatFollowsTheLineControlRegister) {
  namespace Lcr = pc::Lcr;
  const FormatCase cases[] = {
      {Lcr::Data8, CS8, false, false, false, false},
      {Lcr::Data7, CS7, false, false, false, false},
      {Lcr::Data7 | Lcr::ParityEven, CS7, true, false, false, false},
      {Lcr::Data8 | Lcr::ParityOdd, CS8, true, true, false, false},
      {Lcr::Data8 | Lcr::ParityMark, CS8, true, true, true, false},    // stick parity, always 1
      {Lcr::Data8 | Lcr::ParitySpace, CS8, true, false, true, false},  // stick parity, always 0
      {Lcr::Data8 | Lcr::TwoStop, CS8, false, false, false, true},
      {Lcr::Data5, CS5, false, false, false, false},
      {Lcr::Data6, CS6, false, false, false, false},
  };
  // Starts with the flags the conversion has to clear, since an all-zero termios would pass the
  // raw-mode checks for nothing. PARENB makes the no-parity cases prove something as well.
  termios cooked{};
  cooked.c_iflag = ICRNL | IXON | IXOFF;
  cooked.c_oflag = OPOST | ONLCR;
  cooked.c_cflag = CS8 | CRTSCTS | PARENB;
  cooked.c_lflag = ICANON | ECHO | ISIG | IEXTEN;
  for (const FormatCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "lcr 0x" << std::hex << int(c.lcr));
    termios t =
        host::LineTermios(cooked, pc::LineSettings{9600, c.lcr, pc::Mcr::Dtr | pc::Mcr::Rts | pc::Mcr::Out2}, 0);
    // The size is a field of two bits, not a flag. CS8 sets both, so adding CS7 without clearing
    // CSIZE first would leave 8 bits.
    EXPECT_EQ(t.c_cflag & CSIZE, c.size);
    EXPECT_EQ((t.c_cflag & PARENB) != 0, c.parity);
    EXPECT_EQ((t.c_cflag & PARODD) != 0, c.odd);
    EXPECT_EQ((t.c_cflag & CMSPAR) != 0, c.stick);
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.two_stop);
    // Raw whatever the format: no line editing, signals, translation or flow control.
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(t.c_iflag & (ICRNL | IXON | IXOFF), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_cflag & CRTSCTS, 0u);
    // CLOCAL ignores the modem control lines, and without CREAD nothing would be received.
    EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), tcflag_t{CLOCAL | CREAD});
    EXPECT_EQ(t.c_cc[VMIN], 1);
    EXPECT_EQ(cfgetospeed(&t), B9600);
  }
}

// A `fixed` of 0 means that the speed follows `baud`.
struct SpeedCase {
  uint32_t baud;
  uint32_t fixed;
  speed_t expected;
};

TEST(LineTermios, SpeedIsTheNearestOneTheDeviceHasOrTheFixedOne) {
  // Divisor 7 gives 16457, which is 2743 from 19200 but 6857 from 9600. Divisor 5 gives 23040,
  // again nearest to 19200. Divisor 4 gives 28800, exactly 9600 from both 19200 and 38400, and the
  // tie goes to the higher speed.
  const SpeedCase cases[] = {
      {115200 / 1047, 0, B110}, {115200 / 96, 0, B1200},      {115200 / 12, 0, B9600},
      {115200 / 1, 0, B115200}, {115200 / 7, 0, B19200},      {115200 / 5, 0, B19200},
      {115200 / 4, 0, B38400},  {115200 / 12, 38400, B38400}, {0, 0, B2400},  // unprogrammed: unchanged
      {0, 115200, B115200},
  };
  // 2400 is expected only in the case with neither a baud nor a fixed speed, so there it shows
  // that the base was kept.
  termios base{};
  cfsetispeed(&base, B2400);
  cfsetospeed(&base, B2400);
  for (const SpeedCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.baud << " fixed " << c.fixed);
    termios t = host::LineTermios(base, pc::LineSettings{c.baud, pc::Lcr::Data8, 0}, c.fixed);
    EXPECT_EQ(cfgetospeed(&t), c.expected);
    EXPECT_EQ(cfgetispeed(&t), c.expected);
  }
}

class TtyLineTest : public testing_support::RealMachineTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(peer_.ok());
    Open(0);
  }
  // Replaces the line under test. The UART is unplugged first because it is given only a raw
  // pointer, and the old line is destroyed before the new open, which would otherwise be refused.
  void Open(uint32_t fixed_baud) {
    machine_.uart(0).Plug(nullptr);
    line_.reset();
    std::string error;
    line_ = TtyLine::Open(peer_.path(), fixed_baud, &error);
    ASSERT_TRUE(line_) << error;
    Plug(0, line_.get());
  }

  // Declared before the line, so it is destroyed after it and the pty still exists while the line
  // closes.
  PtyPeer peer_;
  std::unique_ptr<TtyLine> line_;
};

struct RelayCase {
  BaudCode baud;
  std::string bytes;
};

// Includes the zero byte, so results must be compared as whole strings by length, never as C
// strings.
std::string EveryByte() {
  std::string s;
  for (int i = 0; i < 256; i++) s += static_cast<char>(i);
  return s;
}

TEST_F(TtyLineTest, PeerBytesReachTheRingInOrderAndDriverBytesReachThePeer) {
  const RelayCase cases[] = {
      {kBaud9600, "41 01 83 07 FF 00\r\r>"},
      // Control bytes (^C, XON, XOFF, CR, LF, DEL, 0xFF) pass untouched: the line is raw.
      {kBaud115200, EveryByte() + EveryByte()},
  };
  for (const RelayCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "baud code " << int(c.baud) << ", " << c.bytes.size() << " bytes");
    SerialOpen(0, c.baud, kParityNone, kDataBits8, kStopBits1, kFlowNone);
    peer_.Write(c.bytes);
    EXPECT_EQ(ReadRing(0, c.bytes.size()), c.bytes);
    Transmit(0, c.bytes);
    EXPECT_EQ(peer_.Read(c.bytes.size(), 2000), c.bytes);
    SerialClose(0);
  }
}

struct ProgrammedSpeedCase {
  BaudCode code;
  uint8_t stop_bits;
  uint32_t fixed;
  speed_t expected;
};

// A fixed speed overrides only the speed: the last case stays at 38400 although the program asks
// for 115200, yet its two stop bits must still reach the device.
TEST_F(TtyLineTest, DeviceFollowsTheSpeedTheProgramSets) {
  const ProgrammedSpeedCase cases[] = {
      {kBaud1200, kStopBits1, 0, B1200},      {kBaud9600, kStopBits2, 0, B9600},
      {kBaud38400, kStopBits1, 0, B38400},    {kBaud115200, kStopBits1, 0, B115200},
      {kBaud9600, kStopBits1, 38400, B38400}, {kBaud115200, kStopBits2, 38400, B38400},
  };
  for (const ProgrammedSpeedCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "baud code " << int(c.code) << " fixed " << c.fixed);
    Open(c.fixed);
    SerialOpen(0, c.code, kParityNone, kDataBits8, c.stop_bits, kFlowNone);
    termios t = peer_.Settings();
    EXPECT_EQ(cfgetospeed(&t), c.expected);
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.stop_bits == kStopBits2);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    SerialClose(0);
  }
}

TEST_F(TtyLineTest, SecondOpenOfTheSameDeviceIsRefused) {
  std::string error;
  EXPECT_EQ(TtyLine::Open(peer_.path(), 0, &error), nullptr);
  EXPECT_EQ(error, "in use by another program");
  machine_.uart(0).Plug(nullptr);
  line_.reset();
  EXPECT_NE(TtyLine::Open(peer_.path(), 0, &error), nullptr) << "free again once closed: " << error;
}

TEST_F(TtyLineTest, SettingsArePutBackOnClose) {
  // The line from SetUp has to go first, so that the next open finds the modes set below.
  machine_.uart(0).Plug(nullptr);
  line_.reset();
  termios before = peer_.Settings();
  before.c_iflag |= ICRNL | IXON;
  before.c_oflag |= OPOST | ONLCR;
  before.c_lflag |= ICANON | ECHO | ISIG;
  before.c_cflag &= ~CSTOPB;
  cfsetispeed(&before, B2400);
  cfsetospeed(&before, B2400);
  peer_.SetSettings(before);
  // Read back because tcsetattr may succeed after applying only part of what was asked.
  before = peer_.Settings();

  Open(0);
  SerialOpen(0, kBaud115200, kParityNone, kDataBits8, kStopBits2, kFlowNone);
  Transmit(0, "ATZ\r");
  termios during = peer_.Settings();
  // Without a real change here, the comparison after closing would prove nothing.
  ASSERT_EQ(cfgetospeed(&during), B115200);
  machine_.uart(0).Plug(nullptr);
  line_.reset();

  termios after = peer_.Settings();
  testing_support::ExpectSameModes(before, after);
  EXPECT_EQ(cfgetospeed(&after), B2400);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(after.c_cc), NCCS),
            std::string(reinterpret_cast<char*>(before.c_cc), NCCS));
}

TEST_F(TtyLineTest, OutputThePeerCannotTakeYetWaitsAndKeepsItsOrder) {
  std::string sent;
  // A period of 23 letters does not divide the usual block sizes, so swapped blocks show: 1024 %
  // 23 is 12, so the block after one starting with 'a' starts with 'm'.
  for (size_t i = 0; i < host::StreamLine::kMaxQueued; i++) sent += static_cast<char>('a' + i % 23);
  pc::LineSettings line = machine_.uart(0).Line();
  // Goes straight to the line, past the driver and its pacing, to fill the pty faster than the
  // peer empties it.
  for (char c : sent) line_->ReceiveFromPc(static_cast<uint8_t>(c), line);
  ASSERT_GT(line_->queued(), 0u) << "the pty took everything at once: nothing was held back";
  std::string got;
  pc::Time deadline = machine_.Now() + pc::Seconds(10);
  while (got.size() < sent.size() && machine_.Now() < deadline) {
    // A timeout of 0 takes only what is already there. Blocking here would stall the host, which
    // runs on this same thread and needs the wait below to send more.
    got += peer_.Read(1, 0);
    host_.WaitUntil(machine_.Now() + pc::Milliseconds(1));
  }
  EXPECT_EQ(got.size(), sent.size());
  EXPECT_TRUE(got == sent) << "bytes out of order";
  EXPECT_EQ(line_->queued(), 0u);
}

TEST_F(TtyLineTest, PeerHangingUpLeavesASilentLine) {
  SerialOpen(0, kBaud115200, kParityNone, kDataBits8, kStopBits1, kFlowNone);
  peer_.Write("OK\r>");
  EXPECT_EQ(ReadRing(0, 4), "OK\r>");
  peer_.CloseMaster();
  host_.Service();
  EXPECT_TRUE(line_->ended());
  // A hung-up descriptor stays ready in poll, so watching it further would cut every wait short.
  EXPECT_FALSE(host_.Watching(line_.get()));
  Transmit(0, "ATRV\r");  // goes nowhere, and nothing breaks
  EXPECT_EQ(ReadRing(0, 1, pc::Milliseconds(50)), "");
  SerialClose(0);
}

// Exclusive use keeps out every other opener but the superuser, so only an ordinary user
// sees whether it is given back: on close, and by the crash handler. Run as nobody in a
// child of its own (a test run as root becomes nobody there).
TEST(TtyLine, ExclusiveUseIsGivenBackAsAnOrdinaryUserSeesIt) {
  // The child's test failures would not reach the parent's results, so each outcome travels as an
  // exit status.
  enum Step { kDone, kNotRefused = 10, kNotFreeAfterClose, kNotFreeAfterCrash, kNoPty, kStillRoot = 77 };
  // Taken before the fork, as getpid in the child would return the child's own id.
  const pid_t parent = ::getpid();
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    testing_support::DieWithParent(parent);
    // Leaves with _exit throughout, so the child runs none of the exit handlers inherited from the
    // test program.
    if (!testing_support::BecomeNobody()) ::_exit(kStillRoot);
    testing_support::PtyPeer peer;  // the nobody's own
    if (!peer.ok()) ::_exit(kNoPty);
    // Tries a plain second open and closes it at once, so that the probe itself never holds the
    // device.
    auto opens = [&] {
      int fd = ::open(peer.path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
      if (fd >= 0) ::close(fd);
      return fd >= 0;
    };
    std::string error;
    std::unique_ptr<TtyLine> line = TtyLine::Open(peer.path(), 0, &error);
    // A line that fails to open ends with this same code, not only a second open that gets in.
    if (!line || opens()) ::_exit(kNotRefused);
    line.reset();
    if (!opens()) ::_exit(kNotFreeAfterClose);
    line = TtyLine::Open(peer.path(), 0, &error);
    if (!line || opens()) ::_exit(kNotRefused);
    // Called directly while the line object is still alive, so the device must come free without
    // its destructor.
    host::RestoreGuardedTtys();
    if (!opens()) ::_exit(kNotFreeAfterCrash);
    ::_exit(kDone);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
  if (WEXITSTATUS(status) == kStillRoot) GTEST_SKIP() << "cannot become an ordinary user (nobody) here";
  EXPECT_EQ(WEXITSTATUS(status), kDone) << "10: another program got in; 11: not free after close; "
                                        << "12: not free after the crash handler; 13: no pty";
}

}  // namespace
