/*
 * Checks the search for an ELM327-like adapter: a short request is sent at each usual speed until
 * an answer ends in the prompt '>', and device after device is tried until one answers. The order
 * and the rule for an answer are checked on a line kept in memory, the handling of real devices on
 * ptys whose far side answers, stays silent or talks without end, and the messages and exit codes
 * on the program itself. A search ends with a speed, with a reason why nothing was found, or
 * interrupted, and the tests keep these apart.
 */
#include "host/lines/adapter_search.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "host/lines/serial_lines.h"
#include "host/pty_peer.h"
#include "host/wiring.h"
#include "pc/machine.h"
#include "support/subprocess.h"

namespace {

using host::kAdapterSpeeds;
using testing_support::AnsweringPeer;
using testing_support::PtyPeer;

// A line whose adapter is heard only at one speed; at the others its answers are noise.
class OneSpeedLine : public host::ProbeLine {
 public:
  // The default noise has no '>' in it, so a wrong speed cannot pass for an answer unless a test
  // gives such noise itself.
  OneSpeedLine(uint32_t speed, std::vector<std::string> answer, std::vector<std::string> noise = {"\xE3\x1F"})
      : speed_(speed), answer_(std::move(answer)), noise_(std::move(noise)) {}

  // What was not read yet is dropped with the old speed, so a late answer cannot count for the new
  // one. `tried` keeps the order for the tests to compare.
  void SetSpeed(uint32_t baud) override {
    baud_ = baud;
    tried.push_back(baud);
    coming_.clear();
  }
  // The speed at the moment of sending decides between answer and noise, and the new reply
  // replaces what was left of the last.
  void Send(std::string_view bytes) override {
    sent.emplace_back(bytes);
    const std::vector<std::string>& reply = baud_ == speed_ ? answer_ : noise_;
    coming_.assign(reply.begin(), reply.end());
    // The stop comes after the request went out, so the speed it happens at is still in `tried`.
    // Left at 0, it matches none of the usual speeds.
    if (interrupt_at == baud_) interrupted_ = true;
  }
  // Hands out one piece a call, so an answer in four pieces takes four calls. The wait is ignored:
  // with nothing left it returns false at once, and a silent line costs the tests no time.
  bool Receive(int, std::string* got) override {
    if (interrupted_ || coming_.empty()) return false;
    *got += coming_.front();
    coming_.pop_front();
    return true;
  }
  bool interrupted() const override { return interrupted_; }

  std::vector<uint32_t> tried;
  std::vector<std::string> sent;
  uint32_t interrupt_at = 0;

 private:
  uint32_t speed_, baud_ = 0;
  std::vector<std::string> answer_, noise_;
  std::deque<std::string> coming_;
  bool interrupted_ = false;
};

// The echo of the request, the chip's name, an empty line and the prompt, as a chip with echo on
// sends them.
const std::vector<std::string> kAnswer = {"ATI\rELM327 v1.5\r\r>"};

// The speeds in the order of the search, up to and including `last`: 9600 gives 38400 and 9600.
// One that is not in the list, such as 0, gives them all.
std::vector<uint32_t> SpeedsUpTo(uint32_t last) {
  std::vector<uint32_t> speeds;
  for (uint32_t b : kAdapterSpeeds) {
    speeds.push_back(b);
    if (b == last) break;
  }
  return speeds;
}

TEST(FindAdapterSpeed, TriesTheUsualSpeedsInTurnAndStaysAtTheOneThatAnswers) {
  // Comparing `tried` shows that no speed was set after the one that answered, so the line is left
  // at it.
  for (uint32_t speed : kAdapterSpeeds) {
    SCOPED_TRACE(speed);
    OneSpeedLine line(speed, kAnswer);
    host::SpeedFound found = host::FindAdapterSpeed(line);
    EXPECT_EQ(found.baud, speed);
    EXPECT_FALSE(found.interrupted);
    EXPECT_EQ(line.tried, SpeedsUpTo(speed));
  }
  // Speed 0 is in no list, so this line gives noise at all of them: the search has to run to the
  // end and report 0.
  OneSpeedLine nobody(0, kAnswer);
  EXPECT_EQ(host::FindAdapterSpeed(nobody).baud, 0u);
  EXPECT_EQ(nobody.tried, SpeedsUpTo(0));
}

// `answer` is heard at 115200 and `noise` at the speeds before it; `found` is 0 where no adapter
// may be seen.
struct AnswerCase {
  const char* what;
  std::vector<std::string> answer, noise;
  uint32_t found;
};

TEST(FindAdapterSpeed, OnlyAnAnswerEndingInThePromptCounts) {
  // The prompt has to be the last thing heard: "\x81>" followed by more noise is passed over. What
  // stands before it does not matter, so "?" is enough, while an echo or a modem's OK without a
  // prompt is not.
  const AnswerCase cases[] = {
      {"in pieces", {"AT", "I\rELM32", "7 v1.5\r\r", ">"}, {}, 115200},
      {"echo off, line feeds", {"ELM323 v2.0\r\n\r\n>"}, {}, 115200},
      {"the chip did not know the line", {"?\r\r>"}, {}, 115200},
      {"a prompt in the noise, more noise after it", {"?\r\r>"}, {"\x81>", "\x1F\xFE"}, 115200},
      {"a device that only echoes", {"ATI\r"}, {}, 0},
      {"a modem", {"ATI\r\r\nOK\r\n"}, {}, 0},
      {"silence", {}, {}, 0},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.what);
    OneSpeedLine line(115200, c.answer, c.noise);
    EXPECT_EQ(host::FindAdapterSpeed(line).baud, c.found);
  }
}

TEST(FindAdapterSpeed, NeverSendsABareCarriageReturn) {
  // A chip repeats its last request on an empty line: that may have been a clear.
  OneSpeedLine line(0, kAnswer);
  host::FindAdapterSpeed(line);
  // One request for each speed, none repeated; without this check an empty `sent` would pass the
  // loop below.
  ASSERT_EQ(line.sent.size(), std::size(kAdapterSpeeds));
  for (const std::string& s : line.sent) {
    EXPECT_EQ(s.back(), '\r');
    // For "ATI\r" the first character that counts is at 0, before the carriage return at 3. A line
    // of blanks alone gives npos, which is not below any index, and fails.
    EXPECT_LT(s.find_first_not_of("\r\n "), s.size() - 1) << "nothing before the carriage return";
    EXPECT_EQ(s.find('\r'), s.size() - 1) << "one line only";
  }
}

TEST(FindAdapterSpeed, AStopSignalEndsTheSearch) {
  OneSpeedLine line(115200, kAnswer);
  // 9600 comes second and 115200, where the adapter would answer, third: a search that went on
  // after the signal would find it.
  line.interrupt_at = 9600;
  host::SpeedFound found = host::FindAdapterSpeed(line);
  EXPECT_TRUE(found.interrupted);
  EXPECT_EQ(found.baud, 0u);
  EXPECT_EQ(line.tried, SpeedsUpTo(9600));
}

TEST(OpenAtAdapterSpeed, HoldsTheLineAtTheSpeedFound) {
  AnsweringPeer peer("ATI\rELM327 v1.5\r\r>");
  ASSERT_TRUE(peer.pty().ok());
  uint32_t baud = 0;
  std::string reason;
  // Starts as true, so the false below shows that the function set it.
  bool interrupted = true;
  std::unique_ptr<host::TtyLine> line = host::OpenAtAdapterSpeed(peer.pty().path(), &baud, &reason, &interrupted);
  ASSERT_TRUE(line) << reason;
  EXPECT_FALSE(interrupted);
  EXPECT_EQ(baud, 38400u);  // a pty answers at the first speed tried
  // The program's own speed does not move it.
  line->LineChanged(pc::LineSettings{9600, 0x03, 0x0B});
  termios t = peer.pty().Settings();
  EXPECT_EQ(cfgetospeed(&t), B38400);
  // One request in all: neither the open line nor the change of settings sent anything more.
  EXPECT_EQ(peer.heard(), "ATI\r");
}

TEST(OpenAtAdapterSpeed, SaysWhyNothingWasFound) {
  PtyPeer silent;
  ASSERT_TRUE(silent.ok());
  // Taken before the search, which changes the modes and the speed, to compare with what it leaves
  // behind.
  termios before = silent.Settings();
  uint32_t baud = 0;
  std::string reason;
  bool interrupted = false;
  EXPECT_FALSE(host::OpenAtAdapterSpeed(silent.path(), &baud, &reason, &interrupted, 20));
  EXPECT_EQ(reason, "no adapter answers at 38400, 9600, 115200, 57600, 19200 or 230400 baud");
  testing_support::ExpectSameModes(before, silent.Settings());
  termios after = silent.Settings();
  EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before)) << "the device's speed put back";
  // A device that cannot be opened gives the system's text alone, with no list of speeds, as none
  // was tried.
  EXPECT_FALSE(host::OpenAtAdapterSpeed("/nonexistent/tty", &baud, &reason, &interrupted, 20));
  EXPECT_EQ(reason, std::strerror(ENOENT));
}

// The far side of a pty that never stops talking, whatever it is sent: `talk` again
// and again, `pause_ms` between.
class TalkingPeer {
 public:
  // The thread starts in the body, when the pty and the flags it uses have been made. It can run
  // before the constructor returns.
  TalkingPeer(std::string talk, int pause_ms) {
    thread_ = std::thread([this, talk, pause_ms] {
      while (!stop_) {
        pollfd p{pty_.master(), POLLOUT, 0};
        // The wait for room is at most 10 ms, so the loop gets back to `stop_` even when nobody
        // reads and the pty is full.
        if (::poll(&p, 1, 10) <= 0) continue;
        char heard[256];
        // Takes away what was sent so that it does not pile up. The tests make the master
        // non-blocking, so having heard nothing is -1 and not a wait.
        if (::read(pty_.master(), heard, sizeof heard) < 0) {
          // nothing heard: it talks anyway
        }
        ssize_t n = ::write(pty_.master(), talk.data(), talk.size());
        // A full pty may take a part of `talk` or none of it, so the bytes taken are counted and
        // not the writes.
        if (n > 0) written_ += static_cast<size_t>(n);
        if (pause_ms) std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
      }
    });
  }
  // The thread uses the pty and the flags, so it has to end before the members are destroyed;
  // destroying a thread not joined would also end the program.
  ~TalkingPeer() {
    stop_ = true;
    thread_.join();
  }
  PtyPeer& pty() { return pty_; }
  size_t written() const { return written_; }

 private:
  PtyPeer pty_;
  std::atomic<bool> stop_{false};
  std::atomic<size_t> written_{0};
  std::thread thread_;
};

// A device that keeps talking ("xx>" without a pause) is left behind at each speed: it
// has a deadline and a cap on what is read. However slowly it talks, a stop signal
// ends the search at once.
TEST(OpenAtAdapterSpeed, ADeviceThatNeverStopsTalkingIsNoAdapter) {
  // Comes to 4098 bytes, 1366 times "xx>". A read may well end in '>', so a search that took any
  // such piece for an answer would find an adapter here.
  std::string flood;
  while (flood.size() < 4096) flood += "xx>";
  TalkingPeer talker(flood, 0);
  ASSERT_TRUE(talker.pty().ok());
  ASSERT_EQ(::fcntl(talker.pty().master(), F_SETFL, O_NONBLOCK), 0);
  uint32_t baud = 0;
  std::string reason;
  bool interrupted = true;
  EXPECT_FALSE(host::OpenAtAdapterSpeed(talker.pty().path(), &baud, &reason, &interrupted, 60000));
  EXPECT_FALSE(interrupted);
  EXPECT_EQ(reason, "no adapter answers at 38400, 9600, 115200, 57600, 19200 or 230400 baud");

  TalkingPeer dribbler("x", 2);
  ASSERT_TRUE(dribbler.pty().ok());
  ASSERT_EQ(::fcntl(dribbler.pty().master(), F_SETFL, O_NONBLOCK), 0);
  // True from the 21st byte on. At one byte a write and 2 ms between them that is at least 40 ms
  // after the talker started, far below the wait of 60000 given to the search.
  host::StopAsked stop = [&] { return dribbler.written() > 20; };
  EXPECT_FALSE(host::OpenAtAdapterSpeed(dribbler.pty().path(), &baud, &reason, &interrupted, 60000, stop));
  EXPECT_TRUE(interrupted);
  EXPECT_EQ(reason, "interrupted");
}

// A /dev of the test's own: links to ptys under the names adapters get.
class DeviceDir : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = ::testing::TempDir() + "quivelan-dev-XXXXXX";
    ASSERT_NE(::mkdtemp(dir_.data()), nullptr);
    // One level at a time, because mkdir does not make the folder above.
    ASSERT_EQ(::mkdir((dir_ + "/serial").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((dir_ + "/serial/by-id").c_str(), 0700), 0);
  }
  void TearDown() override {
    // remove takes away the link itself and leaves the pty it points to.
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) ::remove(it->c_str());
    std::error_code ignored;
    // The error code keeps a failure here from throwing out of the teardown.
    std::filesystem::remove_all(dir_, ignored);  // and what a test made there on its own
  }
  // Gives back the full path, in the form the search lists it. A folder within `name` has to exist
  // already, as serial/by-id does after SetUp.
  std::string Link(const std::string& name, const std::string& target) {
    std::string path = dir_ + "/" + name;
    EXPECT_EQ(::symlink(target.c_str(), path.c_str()), 0) << path;
    made_.push_back(path);
    return path;
  }
  // Makes an empty ordinary file, for a name that looks like an adapter's with no device behind
  // it.
  std::string File(const std::string& name) {
    std::string path = dir_ + "/" + name;
    FILE* f = std::fopen(path.c_str(), "w");
    if (f) std::fclose(f);
    made_.push_back(path);
    return path;
  }

  std::string dir_;
  std::vector<std::string> made_{};
};

TEST_F(DeviceDir, CandidatesAreByIdNamesThenUsbAcmRfcommEachDeviceOnce) {
  PtyPeer a, b, c, d;
  ASSERT_TRUE(a.ok() && b.ok() && c.ok() && d.ok());
  made_.insert(made_.begin(), {dir_ + "/serial/by-id", dir_ + "/serial", dir_});
  std::string usb2 = Link("ttyUSB2", a.path());
  std::string usb10 = Link("ttyUSB10", b.path());
  std::string acm0 = Link("ttyACM0", c.path());
  std::string rfcomm0 = Link("rfcomm0", d.path());
  std::string by_id = Link("serial/by-id/usb-FTDI_OBD_A1-if00-port0", a.path());
  Link("ttyS0", d.path());  // a built-in port: not where adapters come
  File("ttyUSB3");          // not a device
  // ttyUSB2 is missing because it leads to the same pty as the by-id name, which comes first and
  // stands for both.
  EXPECT_EQ(host::SerialDeviceCandidates(dir_), (std::vector<std::string>{by_id, usb10, acm0, rfcomm0}));
  // A folder that does not exist gives an empty list and no error.
  EXPECT_EQ(host::SerialDeviceCandidates(dir_ + "/none"), std::vector<std::string>{});
}

// Numbers in their order, not the characters': ttyUSB2 before ttyUSB10.
TEST_F(DeviceDir, CandidatesComeInTheirNumbersOrder) {
  PtyPeer a, b, c, d;
  ASSERT_TRUE(a.ok() && b.ok() && c.ok() && d.ok());
  made_.insert(made_.begin(), {dir_ + "/serial/by-id", dir_ + "/serial", dir_});
  std::string usb10 = Link("ttyUSB10", a.path());
  std::string usb2 = Link("ttyUSB2", b.path());
  std::string usb1 = Link("ttyUSB1", c.path());
  std::string acm11 = Link("ttyACM11", d.path());
  // By characters ttyUSB10 would come before ttyUSB2, and ttyACM11 before them all: the kind of
  // device decides first and the number within it.
  EXPECT_EQ(host::SerialDeviceCandidates(dir_), (std::vector<std::string>{usb1, usb2, usb10, acm11}));
}

TEST_F(DeviceDir, AutoTakesTheFirstDeviceThatAnswersButNotTheOtherLines) {
  // Both would answer the search, and the display has the lower number: it can be passed over only
  // because another line has it.
  AnsweringPeer lcd("?\r\r>"), adapter("?\r\r>");
  ASSERT_TRUE(lcd.pty().ok() && adapter.pty().ok());
  made_.insert(made_.begin(), {dir_ + "/serial/by-id", dir_ + "/serial", dir_});
  std::string usb0 = Link("ttyUSB0", lcd.pty().path());
  std::string usb1 = Link("ttyUSB1", adapter.pty().path());
  host::Wiring wiring;
  std::string reason;
  ASSERT_TRUE(host::ParseLine("auto", &wiring.com[0], &reason)) << reason;
  // The second line names the display's device with a fixed speed, which is what keeps `auto` on
  // the first line away from it.
  ASSERT_TRUE(host::ParseLine(usb0 + "@19200", &wiring.com[1], &reason)) << reason;
  // Turns the search from the machine's own /dev to the links made here; without it real devices
  // would be probed.
  wiring.roots.dev = dir_;
  host::PosixHost posix(host::PosixHost::Clock::kReal);
  pc::Machine machine(&posix);
  host::SerialLines lines;
  std::string error;
  ASSERT_TRUE(lines.Plug(wiring, posix, machine, &error)) << error;
  EXPECT_EQ(lines.found(),
            std::vector<std::string>{"QUIVELAN_COM1=auto: the adapter on " + usb1 + " answers at 38400 baud"});
  lines.Unplug();
  EXPECT_EQ(lcd.heard(), "") << "the display's line was probed";
  EXPECT_EQ(adapter.heard(), "ATI\r");
}

TEST(FindAdapter, TakesTheFirstThatAnswersOrListsWhatWasTried) {
  PtyPeer silent;
  AnsweringPeer adapter("?\r\r>");
  ASSERT_TRUE(silent.ok() && adapter.pty().ok());
  std::string path, reason;
  uint32_t baud = 0;
  bool interrupted = false;
  // Long enough for the answering thread on a busy machine; the silent one waits it out
  // at each speed.
  std::unique_ptr<host::TtyLine> line = host::FindAdapter({"/nonexistent/tty", silent.path(), adapter.pty().path()},
                                                          &path, &baud, &reason, &interrupted, 100);
  ASSERT_TRUE(line) << reason;
  EXPECT_EQ(path, adapter.pty().path());
  EXPECT_EQ(baud, 38400u);
  line.reset();

  // With at least one device opened the text is about the speeds. The one that failed to open is
  // listed with its cause, the silent one by its path alone.
  EXPECT_FALSE(host::FindAdapter({"/nonexistent/tty", silent.path()}, &path, &baud, &reason, &interrupted, 20));
  EXPECT_EQ(reason, "no adapter answers at 38400, 9600, 115200, 57600, 19200 or 230400 baud on /nonexistent/tty (" +
                        std::string(std::strerror(ENOENT)) + "), " + silent.path());
  // Not one could be opened: no speed was tried, and the causes are the news.
  EXPECT_FALSE(host::FindAdapter({"/nonexistent/tty", "/nonexistent/other"}, &path, &baud, &reason, &interrupted, 20));
  EXPECT_EQ(reason, "cannot open /nonexistent/tty (" + std::string(std::strerror(ENOENT)) +
                        ") or /nonexistent/other (" + std::strerror(ENOENT) + ")");
  // With no candidates there is no path to name, so the text gives the places that were looked in.
  EXPECT_FALSE(host::FindAdapter({}, &path, &baud, &reason, &interrupted, 20));
  EXPECT_EQ(reason, "no serial device found (/dev/serial/by-id/*, /dev/ttyUSB*, /dev/ttyACM* or /dev/rfcomm*)");
}

// `auto` where the only device may not be opened (a root's 0600 pty, seen by nobody):
// no speed was tried, so the line says the cause first and not that nothing answers.
TEST(FindAdapter, ADeviceWithoutPermissionIsTheCause) {
  // Root is needed twice: to own a device closed to others and to become nobody in the child.
  if (::getuid() != 0) GTEST_SKIP() << "needs root, to make a device an ordinary user may not open";
  PtyPeer closed;
  ASSERT_TRUE(closed.ok());
  ASSERT_EQ(::chmod(closed.path().c_str(), 0600), 0);
  int said[2];
  ASSERT_EQ(::pipe(said), 0);
  // Taken before the fork: if the parent ended early, getppid in the child would name another
  // process.
  const pid_t parent = ::getpid();
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    testing_support::DieWithParent(parent);
    // The child reports by its exit code, as its own test failures would not reach this process:
    // 77 cannot become nobody, 1 a device was opened, 2 the reason could not be sent, 0 it was.
    if (!testing_support::BecomeNobody()) ::_exit(77);
    std::string path, reason;
    uint32_t baud = 0;
    bool interrupted = false;
    if (host::FindAdapter({closed.path()}, &path, &baud, &reason, &interrupted, 20)) ::_exit(1);
    if (::write(said[1], reason.data(), reason.size()) < 0) ::_exit(2);
    ::_exit(0);
  }
  ::close(said[1]);
  std::string reason;
  char buf[512];
  // Reads until the child's end is closed. This process has closed its own copy of the write end,
  // or the loop would wait for ever.
  for (ssize_t n; (n = ::read(said[0], buf, sizeof buf)) > 0;) reason.append(buf, static_cast<size_t>(n));
  ::close(said[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // A child killed by a signal has no exit code to read.
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot become an ordinary user (nobody) here";
  ASSERT_EQ(WEXITSTATUS(status), 0);
  // Only the beginning is compared, because advice on how to get access may follow the system's
  // text within the brackets.
  EXPECT_TRUE(reason.starts_with("cannot open " + closed.path() + " (" + std::strerror(EACCES))) << reason;
  EXPECT_EQ(reason.find("no adapter answers"), std::string::npos) << reason;
}

TEST(QuivelanBinary, AutoSpeedSaysWhatItFoundOnStandardErrorAndStarts) {
  // The adapter answers the search, and then the reset with no name: the program starts,
  // looks for the chip and finds none.
  AnsweringPeer adapter("?\r\r>", 2);
  ASSERT_TRUE(adapter.pty().ok());
  std::string value = adapter.pty().path() + "@auto";
  testing_support::ProcessResult r =
      testing_support::RunProcess(QUIVELAN_BINARY, {}, {"QUIVELAN_COM1=" + value, "QUIVELAN_COM2=none"});
  // 1 and not 2: the line was opened and the program ran, as its warning on standard output shows,
  // but no chip was there.
  EXPECT_EQ(r.exit_code, 1) << r.err;
  EXPECT_EQ(r.err, "quivelan: QUIVELAN_COM1=" + value + ": the adapter answers at 38400 baud\n" +
                       "quivelan: QUIVELAN_COM1=" + value + ": no ELM32x answered: check the cable and that the " +
                       "ignition is on, or QUIVELAN_COM1=auto to look on every serial device\n");
  EXPECT_NE(r.out.find("  Warning: Elm32x device not detected!"), std::string::npos) << r.out;
  // The first eight characters are the search's request and the reset after it, four each; what
  // follows is left open.
  EXPECT_EQ(adapter.heard().substr(0, 8), "ATI\rATZ\r");
}

TEST(QuivelanBinary, AutoSpeedWithNoAdapterIsOneLineAndExitCodeTwo) {
  PtyPeer silent(/*observe=*/false);
  ASSERT_TRUE(silent.ok());
  std::string value = silent.path() + "@auto";
  testing_support::ProcessResult r =
      testing_support::RunProcess(QUIVELAN_BINARY, {}, {"QUIVELAN_COM1=" + value, "QUIVELAN_COM2=none"});
  // 2 means that the line could not be set up. Standard output stays empty because the program's
  // own screen is not reached.
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "quivelan: QUIVELAN_COM1=" + value +
                       ": no adapter answers at 38400, 9600, 115200, 57600, 19200 or 230400 baud\n");
}

}  // namespace
