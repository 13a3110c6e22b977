#include "host/posix_host.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "base/globals.h"
#include "host/text_file.h"
#include "pc/api.h"
#include "pc/machine.h"
#include "serial/serial.h"

namespace {

using host::PosixHost;

// Input from a pipe that the test writes into, from another thread when it must come
// while the host sleeps.
class PipeInput : public host::HostInput {
 public:
  PipeInput() {
    if (::pipe2(fds_, O_NONBLOCK | O_CLOEXEC) != 0) fds_[0] = fds_[1] = -1;
  }
  ~PipeInput() override {
    ::close(fds_[0]);
    ::close(fds_[1]);
  }
  int fd() const override { return fds_[0]; }
  void Readable() override {
    char buf[64];
    ssize_t n;
    while ((n = ::read(fds_[0], buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
  }
  void Write(const std::string& s) { (void)!::write(fds_[1], s.data(), s.size()); }
  std::string got;

 private:
  int fds_[2];
};

// Runs `f` on another thread once this one sleeps (in the wait under test), so that it
// happens while this one waits; after `ms` at the latest.
class WhenAsleep {
 public:
  template <typename F>
  WhenAsleep(int ms, F f)
      : thread_([ms, f, waiter = ::gettid()] {
          const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
          const std::string stat = "/proc/self/task/" + std::to_string(waiter) + "/stat";
          while (std::chrono::steady_clock::now() < deadline && !Sleeping(stat))
            std::this_thread::sleep_for(std::chrono::microseconds(100));
          f();
        }) {}
  ~WhenAsleep() { thread_.join(); }

 private:
  // The state after the command's name in parentheses: S while blocked in a wait.
  static bool Sleeping(const std::string& stat) {
    std::ifstream in(stat);
    std::string line;
    std::getline(in, line);
    size_t end = line.rfind(')');
    return end != std::string::npos && end + 2 < line.size() && line[end + 2] == 'S';
  }
  std::thread thread_;
};

constexpr pc::Time kLongWait = pc::Seconds(20);

// A long wait that input written while it sleeps ends, the input taken.
void ExpectInputEndsWait(PosixHost& host, PipeInput& input, void (PosixHost::*wait)(pc::Time)) {
  pc::Time start = host.Now();
  {
    WhenAsleep write(1000, [&input] { input.Write("x"); });
    (host.*wait)(start + kLongWait);
  }
  EXPECT_EQ(input.got, "x");
  EXPECT_LT(host.Now() - start, kLongWait);
}

TEST(PosixHost, WaitEndsWhenWatchedInputArrives) {
  PosixHost host(PosixHost::Clock::kReal);
  PipeInput input;
  host.Watch(&input);
  ExpectInputEndsWait(host, input, &PosixHost::WaitUntil);
}

TEST(PosixHost, WaitWithoutInputLastsUntilTheTimeAsked) {
  PosixHost host(PosixHost::Clock::kReal);
  PipeInput input;
  host.Watch(&input);
  pc::Time until = host.Now() + pc::Milliseconds(30);
  host.WaitUntil(until);
  EXPECT_GE(host.Now(), until);
  EXPECT_EQ(input.got, "");
}

// The wait for a character's time wakes early and waits out the rest awake: it must
// still never end before the time (the character would be early), short or long.
TEST(PosixHost, WaitOnTimeNeverEndsEarlyWithoutInput) {
  PosixHost host(PosixHost::Clock::kReal);
  PipeInput input;
  host.Watch(&input);
  for (pc::Time wait : {pc::Microseconds(20), pc::Microseconds(300), pc::Microseconds(1042), pc::Milliseconds(5)}) {
    for (int k = 0; k < 20; k++) {
      pc::Time until = host.Now() + wait;
      host.WaitUntilOnTime(until);
      ASSERT_GE(host.Now(), until) << wait.ns << " ns, wait " << k;
    }
  }
  EXPECT_EQ(input.got, "");
}

TEST(PosixHost, WaitOnTimeEndsWhenInputArrives) {
  PosixHost host(PosixHost::Clock::kReal);
  PipeInput input;
  host.Watch(&input);
  ExpectInputEndsWait(host, input, &PosixHost::WaitUntilOnTime);
  // Input already there when the wait is to end soon: taken, and the wait ends.
  input.Write("y");
  host.WaitUntilOnTime(host.Now() + pc::Microseconds(50));
  EXPECT_EQ(input.got, "xy");
}

TEST(PosixHost, ServiceTakesWhatIsReadyAndUnwatchedInputIsLeftAlone) {
  PosixHost host(PosixHost::Clock::kReal);
  PipeInput a, b;
  host.Watch(&a);
  host.Watch(&b);
  a.Write("1");
  b.Write("2");
  host.Service();
  EXPECT_EQ(a.got, "1");
  EXPECT_EQ(b.got, "2");
  host.Unwatch(&a);
  a.Write("3");
  host.Service();
  EXPECT_EQ(a.got, "1");
  {
    PipeInput gone;
    host.Watch(&gone);
    gone.Write("4");
  }  // destroyed while watched: the host must forget it
  b.Write("5");
  host.Service();
  EXPECT_EQ(b.got, "25");
}

TEST(PosixHost, InputOutlivingItsHostIsNoLongerWatched) {
  PipeInput input;
  {
    PosixHost host(PosixHost::Clock::kReal);
    host.Watch(&input);
    EXPECT_EQ(input.watcher(), &host);
  }
  EXPECT_EQ(input.watcher(), nullptr);
}

TEST(PosixHost, RealClockGivesTheLocalTimeOfDay) {
  PosixHost host(PosixHost::Clock::kReal);
  pc::Machine machine(&host);
  machine.MakeCurrent();
  uint16_t h, m, s, cs;
  pc::GetTime(h, m, s, cs);
  time_t now = ::time(nullptr);
  tm local{};
  ::localtime_r(&now, &local);
  int got = (h * 60 + m) * 60 + s;
  int want = (local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec;
  int diff = std::abs(got - want);
  EXPECT_LE(std::min(diff, 86400 - diff), 2) << h << ":" << m << ":" << s;
}

// Every signal whose default would end the process, but the crashes.
const int kStopSignals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2,   SIGALRM,  SIGVTALRM,
                            SIGPROF, SIGXCPU, SIGXFSZ, SIGIO,   SIGPWR,  SIGSTKFLT, SIGRTMIN, SIGRTMAX};

TEST(PosixHost, StopSignalIsReportedOnceAndWakesAWait) {
  for (int sig : kStopSignals) {
    SCOPED_TRACE(strsignal(sig));
    PosixHost host(PosixHost::Clock::kReal);
    host.CatchStopSignals();
    EXPECT_EQ(host.PendingStop(), 0);
    pc::Time start = host.Now();
    {
      WhenAsleep stop(1000, [sig] { ::kill(::getpid(), sig); });
      host.WaitUntil(start + kLongWait);
    }
    EXPECT_LT(host.Now() - start, kLongWait);
    EXPECT_EQ(host.PendingStop(), 128 + sig);
    EXPECT_EQ(host.PendingStop(), 0);
  }
}

TEST(PosixHost, SignalHandlingIsPutBackAndPipesDoNotKill) {
  struct sigaction before[4], during{}, after{};
  const int all[4] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};
  for (int i = 0; i < 4; i++) ::sigaction(all[i], nullptr, &before[i]);
  {
    PosixHost host(PosixHost::Clock::kReal);
    host.CatchStopSignals();
    ::sigaction(SIGPIPE, nullptr, &during);
    EXPECT_EQ(during.sa_handler, SIG_IGN);
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    ::close(p[0]);
    EXPECT_EQ(::write(p[1], "x", 1), -1);  // alive, with EPIPE
    EXPECT_EQ(errno, EPIPE);
    ::close(p[1]);
  }
  for (int i = 0; i < 4; i++) {
    ::sigaction(all[i], nullptr, &after);
    EXPECT_EQ(after.sa_handler, before[i].sa_handler) << strsignal(all[i]);
  }
}

// Each of the ways the program waits, left only by a stop signal.
uint16_t hour, minute, second, hundredths;
void WaitOnTheClock() {
  for (;;) pc::GetTime(hour, minute, second, hundredths);
}
void WaitForAKey() {
  while (!pc::KeyPressed()) {
  }
}
void WaitInDelays() {
  for (;;) pc::Delay(10);
}
void WaitForASerialByte() {
  SerialOpen(0, kBaud9600, kParityNone, kDataBits8, kStopBits1, kFlowNone);
  SerialReadChar(0);
}
void WaitForTheTick() {
  uint32_t t = pc::PeekL(pc::bda::kSegment, pc::bda::kTickCount);
  while (pc::PeekL(pc::bda::kSegment, pc::bda::kTickCount) - t < 1000000) {
  }
}

int exit_procs_run = 0;
void CountExit() { exit_procs_run++; }

struct WaitCase {
  const char* name;
  void (*wait)();
};

TEST(PosixHost, StopSignalEndsEveryWaitThroughTheExitProcedures) {
  const WaitCase cases[] = {
      {"time of day", WaitOnTheClock},     {"keyboard", WaitForAKey},      {"delay", WaitInDelays},
      {"serial byte", WaitForASerialByte}, {"timer tick", WaitForTheTick},
  };
  for (const WaitCase& c : cases) {
    for (int sig : kStopSignals) {
      SCOPED_TRACE(testing::Message() << c.name << ", " << strsignal(sig));
      PosixHost host(PosixHost::Clock::kReal);
      host.CatchStopSignals();
      pc::Machine machine(&host);
      machine.MakeCurrent();
      ResetSystemGlobals();
      exit_procs_run = 0;
      pc::AddExitProc(CountExit);
      int code = -1;
      {
        WhenAsleep stop(1000, [sig] { ::kill(::getpid(), sig); });
        try {
          c.wait();
        } catch (const pc::ProgramEnd& end) {
          code = end.code;
        }
      }
      EXPECT_EQ(code, 128 + sig);
      EXPECT_EQ(exit_procs_run, 1);
    }
  }
}

// obd.log is never written through a symbolic link planted where it goes; when it
// cannot be made, the DOS error stands for the program and a line says which file and
// why.
TEST(PosixHost, AFileIsNotCreatedThroughALinkAndAFailureIsSaid) {
  char name[] = "/tmp/quivelan-create-XXXXXX";
  const std::string dir = ::mkdtemp(name);
  const std::string precious = dir + "/precious", link = dir + "/obd.log";
  FILE* f = std::fopen(precious.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs("kept\n", f);
  std::fclose(f);
  ASSERT_EQ(::symlink(precious.c_str(), link.c_str()), 0);
  struct Case {
    std::string path;
    uint16_t dos_error;
    std::string said;
  } cases[] = {
      {link, pc::kDosAccessDenied, "quivelan: cannot create " + link + ": " + host::kLinkNotFollowed + "\n"},
      {dir, pc::kDosAccessDenied, "quivelan: cannot create " + dir + ": " + std::strerror(EISDIR) + "\n"},
      {dir + "/none/obd.log", pc::kDosFileNotFound,
       "quivelan: cannot create " + dir + "/none/obd.log: " + std::strerror(ENOENT) + "\n"},
  };
  PosixHost host;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    int handle = -1;
    testing::internal::CaptureStderr();
    EXPECT_EQ(host.CreateFile(c.path, &handle), c.dos_error);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
  }
  char kept[16] = {};
  f = std::fopen(precious.c_str(), "r");
  ASSERT_NE(f, nullptr);
  EXPECT_NE(std::fgets(kept, sizeof kept, f), nullptr);
  std::fclose(f);
  EXPECT_STREQ(kept, "kept\n");
  int handle = -1;
  EXPECT_EQ(host.CreateFile(dir + "/obd.txt", &handle), pc::kDosOk);
  EXPECT_EQ(host.CloseFile(handle), pc::kDosOk);
  std::filesystem::remove_all(dir);
}

}  // namespace
