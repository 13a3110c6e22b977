// quivelan-elmsim as other OBD software meets it: a real process on a real pty or
// TCP port, in real time.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "devices/elm_fixture.h"
#include "host/pty_peer.h"
#include "support/subprocess.h"
#include "support/temp_dir.h"
#include "support/tmux.h"

namespace {

using testing_support::Visible;
using Clock = std::chrono::steady_clock;

// Everything from `fd` until `end` has been read, or `timeout` has passed.
std::string ReadUntil(int fd, const std::string& end, int timeout_ms) {
  std::string got;
  auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (got.size() < end.size() || got.compare(got.size() - end.size(), end.size(), end) != 0) {
    int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
    if (left <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, left) <= 0) continue;
    char buf[256];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  return got;
}

class ElmSimTest : public ::testing::Test {
 protected:
  ~ElmSimTest() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    for (int fd : {out_, err_, line_}) {
      if (fd >= 0) close(fd);
    }
  }

  // In a folder of the test's own, gone with the test.
  std::string WriteCar(const std::string& text) { return files_.Write("car.toml", text); }

  void Start(std::vector<std::string> args) {
    int out[2], err[2];
    ASSERT_EQ(pipe(out), 0);
    ASSERT_EQ(pipe(err), 0);
    const pid_t parent = getpid();
    pid_ = fork();
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      testing_support::DieWithParent(parent);  // a test that times out leaves no simulator behind
      dup2(out[1], 1);
      dup2(err[1], 2);
      std::vector<char*> argv{const_cast<char*>(QUIVELAN_ELMSIM_BINARY)};
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(out[1]);
    close(err[1]);
    out_ = out[0];
    err_ = err[0];
  }

  // Sends the signal and returns the exit code, or -1 if it did not end in time.
  int Stop(int sig) {
    kill(pid_, sig);
    for (int i = 0; i < 300; i++) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      usleep(10000);
    }
    return -1;
  }

  std::string Exchange(const std::string& command, int timeout_ms = 3000) {
    std::string line = command + "\r";
    EXPECT_EQ(write(line_, line.data(), line.size()), static_cast<ssize_t>(line.size()));
    return ReadUntil(line_, ">", timeout_ms);
  }

  testing_support::TempDir files_{"quivelan-elmsim"};
  pid_t pid_ = -1;
  int out_ = -1, err_ = -1, line_ = -1;
};

const char kQuickCar[] = "[chip]\nreset_time = 0.05\nbus_init_time = 0.1\nanswer_time = 0.02\n";

TEST_F(ElmSimTest, ServesAPty) {
  Start({"--pty", "--car", WriteCar(kQuickCar)});
  std::string path = ReadUntil(out_, "\n", 5000);
  ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;
  path.pop_back();
  line_ = open(path.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(line_, 0) << path;
  EXPECT_EQ(Visible(Exchange("ATZ")), Visible("ATZ\r\r\rELM323 v2.0\r\r>"));
  EXPECT_EQ(Visible(Exchange("ATE0")), Visible("ATE0\rOK\r\r>"));
  EXPECT_EQ(Visible(Exchange("01 01")), Visible("BUS INIT: ...OK\r41 01 84 07 65 04\r41 01 01 00 00 00\r\r>"));
  EXPECT_EQ(Visible(Exchange("03")), Visible("43 03 01 01 71 04 20\r43 01 33 00 00 00 00\r43 07 41 00 00 00 00\r\r>"));
  EXPECT_EQ(Stop(SIGINT), 0);
}

TEST_F(ElmSimTest, PacesBytesAtTheLineSpeed) {
  Start({"--baud", "1200", "--car", WriteCar(kQuickCar)});
  std::string path = ReadUntil(out_, "\n", 5000);
  ASSERT_FALSE(path.empty());
  path.pop_back();
  line_ = open(path.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(line_, 0) << path;
  auto start = Clock::now();
  // 4 bytes in, then the echo and 15 of answer out, at 8.3 ms a byte.
  EXPECT_EQ(Visible(Exchange("ATI")), Visible("ATI\rELM323 v2.0\r\r>"));
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(150));
  EXPECT_EQ(Stop(SIGTERM), 0);
}

TEST_F(ElmSimTest, ServesTcpClientsOneAfterAnother) {
  Start({"--tcp", "0", "--car", WriteCar(kQuickCar)});
  std::string where = ReadUntil(out_, "\n", 5000);
  ASSERT_EQ(where.rfind("127.0.0.1:", 0), 0u) << where;
  int port = std::stoi(where.substr(10));
  for (int client = 0; client < 2; client++) {
    line_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(connect(line_, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // The chip stays powered between clients: echo is off for the second.
    EXPECT_EQ(Visible(Exchange(client == 0 ? "ATE0" : "ATI")), client == 0 ? "ATE0\\rOK\\r\\r>" : "ELM323 v2.0\\r\\r>");
    close(line_);
    line_ = -1;
  }
  EXPECT_EQ(Stop(SIGINT), 0);
}

int ConnectTo(int port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// A real WiFi adapter serves one client: a second is closed at once, and the program
// as that client says the adapter is busy instead of waiting for a chip that never
// answers. The first client is served on.
TEST_F(ElmSimTest, ASecondClientIsTurnedAwayAtOnce) {
  Start({"--tcp", "0", "--car", WriteCar(kQuickCar)});
  std::string where = ReadUntil(out_, "\n", 5000);
  ASSERT_EQ(where.rfind("127.0.0.1:", 0), 0u) << where;
  int port = std::stoi(where.substr(10));
  line_ = ConnectTo(port);
  ASSERT_GE(line_, 0);
  EXPECT_EQ(Visible(Exchange("ATI")), "ATI\\rELM323 v2.0\\r\\r>");
  int second = ConnectTo(port);
  ASSERT_GE(second, 0);
  pollfd closed{second, POLLIN, 0};
  ASSERT_EQ(poll(&closed, 1, 2000), 1) << "closed at once";
  char byte = 0;
  EXPECT_EQ(read(second, &byte, 1), 0) << "without a word";
  close(second);
  auto start = Clock::now();
  testing_support::ProcessResult r = testing_support::RunProcess(
      QUIVELAN_BINARY, {}, {"QUIVELAN_COM1=tcp:127.0.0.1:" + std::to_string(port), "QUIVELAN_COM2=none"});
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(3));
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.err, "quivelan: QUIVELAN_COM1=tcp:127.0.0.1:" + std::to_string(port) +
                       ": the adapter is busy: it closed the connection at once (another program may be connected "
                       "to it)\n");
  EXPECT_EQ(Visible(Exchange("ATI")), "ATI\\rELM323 v2.0\\r\\r>");
  EXPECT_EQ(Stop(SIGTERM), 0);
}

// Bytes sent faster than the line takes them fill the adapter's buffer and the rest
// is lost, as on a real line: a megabyte without a line end does not hold the chip
// for the minutes the line would need to carry it.
TEST_F(ElmSimTest, AFloodBeyondTheBufferIsLost) {
  Start({"--tcp", "0", "--baud", "115200", "--car", WriteCar(kQuickCar)});
  std::string where = ReadUntil(out_, "\n", 5000);
  ASSERT_EQ(where.rfind("127.0.0.1:", 0), 0u) << where;
  line_ = ConnectTo(std::stoi(where.substr(10)));
  ASSERT_GE(line_, 0);
  const std::string flood(1 << 20, 'A');
  for (size_t sent = 0; sent < flood.size();) {
    ssize_t n = write(line_, flood.data() + sent, flood.size() - sent);
    ASSERT_GT(n, 0);
    sent += static_cast<size_t>(n);
    ReadUntil(line_, "never", 1);  // the echo, so that the chip's side is not held
  }
  // What was taken goes through and is echoed at the line's speed, within a second.
  auto echo_start = Clock::now();
  while (!ReadUntil(line_, "never", 300).empty()) {
  }
  EXPECT_LT(Clock::now() - echo_start, std::chrono::seconds(2));
  // It is a line too long to be a command.
  EXPECT_TRUE(Exchange("", 5000).ends_with("?\r\r>"));
  EXPECT_EQ(Visible(Exchange("ATI")), "ATI\\rELM323 v2.0\\r\\r>");
  EXPECT_EQ(Stop(SIGTERM), 0);
}

TEST_F(ElmSimTest, RefusesABadScenario) {
  const std::string fifo = ::testing::TempDir() + "elmsim_fifo_" + std::to_string(getpid()) + ".toml";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::string deep = "a";
  for (int i = 0; i < 400000; i++) deep += ".a";
  struct Case {
    std::string car, err;
  } cases[] = {
      {"[car]\ncolour = \"red\"\n", ":2: unknown key 'colour' in [car]\n"},
      {"[car]\nprotocol = \"\\u001b]0;X\\u0007\"\n", ":2: unknown protocol '\\x1B]0;X\\x07'\n"},
      {deep + " = 1\n", ":1: nested more than 8 levels deep\n"},
      {"", ": not a file\n"},  // the FIFO, which nobody writes
  };
  for (const Case& c : cases) {
    std::string car = c.car.empty() ? fifo : WriteCar(c.car);
    Start({"--car", car});
    EXPECT_EQ(ReadUntil(err_, "\n", 5000), car + c.err);
    int status = 0;
    ASSERT_EQ(waitpid(pid_, &status, 0), pid_);
    pid_ = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
    close(out_);
    close(err_);
    out_ = err_ = -1;
  }
  unlink(fifo.c_str());
}

TEST_F(ElmSimTest, RefusesUnknownOptions) {
  Start({"--serial"});
  EXPECT_NE(ReadUntil(err_, "\n", 5000).find("usage: quivelan-elmsim"), std::string::npos);
  int status = 0;
  ASSERT_EQ(waitpid(pid_, &status, 0), pid_);
  pid_ = -1;
  EXPECT_EQ(WEXITSTATUS(status), 2);
}

// What is wrong comes first, then the synopsis, not the whole list of options.
TEST_F(ElmSimTest, NamesTheWrongOption) {
  struct Case {
    std::vector<std::string> args;
    const char* first_line;
  } cases[] = {
      {{"--baud", "5"}, "quivelan-elmsim: --baud '5': the line speed is from 110 to 115200 baud\n"},
      {{"--tcp", ""}, "quivelan-elmsim: --tcp needs a value, not an empty one\n"},
      {{"--serial"}, "quivelan-elmsim: unknown option '--serial'\n"},
  };
  for (const Case& c : cases) {
    Start(c.args);
    const std::string err = ReadUntil(err_, "the options\n", 5000);
    EXPECT_EQ(err.rfind(c.first_line, 0), 0u) << err;
    EXPECT_NE(err.find("usage: quivelan-elmsim [--pty"), std::string::npos) << err;
    EXPECT_EQ(err.find("--verbose      print"), std::string::npos) << err;
    int status = 0;
    ASSERT_EQ(waitpid(pid_, &status, 0), pid_);
    pid_ = -1;
    EXPECT_EQ(WEXITSTATUS(status), 2);
    close(err_);
    close(out_);
    err_ = out_ = -1;
  }
}

TEST_F(ElmSimTest, TakesAValueAfterAnEqualsSign) {
  Start({"--tcp=0", "--car=" + WriteCar(kQuickCar)});
  std::string where = ReadUntil(out_, "\n", 5000);
  EXPECT_EQ(where.rfind("127.0.0.1:", 0), 0u) << where;
  EXPECT_EQ(Stop(SIGINT), 0);
}

}  // namespace

namespace {

// The program itself against the chip served on a pty: a real line, the real clock.
TEST_F(ElmSimTest, TheProgramReadsTheCodesOverAPty) {
  Start({"--pty", "--car", WriteCar(kQuickCar)});
  std::string path = ReadUntil(out_, "\n", 5000);
  ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;
  path.pop_back();
  std::string dir = ::testing::TempDir();
  std::string script = dir + "elmsim_keys_" + std::to_string(getpid()) + ".txt";
  std::string list = dir + "elmsim_list_" + std::to_string(getpid()) + ".txt";
  std::ofstream(script) << "wait-for \"Read Trouble Codes\" 10000\nkey Enter\nwait-for Done 10000\ndump " << list
                        << "\nkey Esc\nwait 200\nkey Esc\n";
  testing_support::ProcessResult r = testing_support::RunProcess(
      QUIVELAN_BINARY, {}, {"QUIVELAN_COM1=" + path, "QUIVELAN_COM2=none", "QUIVELAN_SCRIPT=" + script});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "\nQuivelan, Version 0.96\n  Elm32x device detected.\n  No joystick found.\n");
  std::ifstream in(list);
  std::string dump((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const char* code : {"P0301", "P0171", "P0420", "P0133", "P0741"}) {
    EXPECT_NE(dump.find(code), std::string::npos) << code << "\n" << dump;
  }
  EXPECT_EQ(Stop(SIGTERM), 0);
  std::remove(script.c_str());
  std::remove(list.c_str());
}

// Ctrl-\ or any other signal at the menu, on a real terminal with the chip on a pty:
// the terminal leaves the alternate screen with its modes and cursor back, and the
// device has its modes back, whether the program stops or crashes.
TEST_F(ElmSimTest, ASignalAtTheMenuPutsBackTheTerminalAndTheDevice) {
  if (!testing_support::Tmux::Installed()) GTEST_SKIP() << "tmux is not installed";
  Start({"--pty", "--car", WriteCar(kQuickCar)});
  std::string path = ReadUntil(out_, "\n", 5000);
  ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;
  path.pop_back();
  int observer = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(observer, 0);
  termios before{};
  ASSERT_EQ(tcgetattr(observer, &before), 0);
  for (int sig : {SIGQUIT, SIGUSR1, SIGALRM, SIGSEGV, SIGABRT}) {
    SCOPED_TRACE(strsignal(sig));
    testing_support::Tmux tmux;
    tmux.Start(80, 25, "env LANG=C.UTF-8 QUIVELAN_COM1=" + path + " QUIVELAN_COM2=none " + QUIVELAN_BINARY);
    ASSERT_TRUE(tmux.WaitFor("Read Trouble Codes")) << tmux.Screen();
    EXPECT_EQ(tmux.Format("#{alternate_on}"), "1");
    ASSERT_EQ(kill(tmux.Pid(), sig), 0);
    ASSERT_TRUE(tmux.WaitFor("run ended")) << tmux.Screen();
    EXPECT_NE(tmux.Screen().find("run ended: " + std::to_string(128 + sig) + ", tty modes same"), std::string::npos)
        << tmux.Screen();
    EXPECT_EQ(tmux.Format("#{alternate_on}"), "0");
    EXPECT_EQ(tmux.Format("#{cursor_flag}"), "1");
    termios after{};
    ASSERT_EQ(tcgetattr(observer, &after), 0);
    testing_support::ExpectSameModes(before, after);
    EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
  }
  close(observer);
  EXPECT_EQ(Stop(SIGTERM), 0);
}

}  // namespace

namespace {

// A trace written by hand: the PC's ATZ, then the chip's answer 200 ms after the
// carriage return; a bare carriage return is answered at once.
const char kHandTrace[] =
    "# Quivelan serial trace 1\n"
    "# COM1: /dev/ttyUSB0\n"
    "          0.000 COM1 open\n"
    "         10.000 COM1 line 9600 8N1\n"
    "       1000.000 COM1 tx \"ATZ\\r\"\n"
    "     204125.000 COM1 rx \"\\r\\rELM327 v1.5\\r\\r>\"\n"
    "     400000.000 COM1 tx \"\\r\"\n"
    "     400000.000 COM1 rx \"\\r>\"\n";

TEST_F(ElmSimTest, ReplaysATraceWithItsDelaysAndSaysWhatItCannotAnswer) {
  Start({"--replay", WriteCar(kHandTrace)});
  std::string path = ReadUntil(out_, "\n", 5000);
  ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;
  path.pop_back();
  line_ = open(path.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(line_, 0) << path;
  auto start = Clock::now();
  EXPECT_EQ(Visible(Exchange("ATZ")), Visible("\r\rELM327 v1.5\r\r>"));
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(200));
  EXPECT_EQ(Visible(Exchange("")), Visible("\r>"));
  EXPECT_EQ(Visible(Exchange("AT SP 0")), Visible("?\r\r>"));
  EXPECT_EQ(ReadUntil(err_, "\n", 5000), "quivelan-elmsim: the trace holds no answer to \"AT SP 0\"; answered \"?\"\n");
  // Asked again, a command has the answer the car gave it last.
  EXPECT_EQ(Visible(Exchange("ATZ")), Visible("\r\rELM327 v1.5\r\r>"));
  EXPECT_EQ(Stop(SIGINT), 0);
}

TEST_F(ElmSimTest, TakesATraceForACarAsTheProgramDoes) {
  Start({"--car", WriteCar(kHandTrace)});
  std::string path = ReadUntil(out_, "\n", 5000);
  ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;
  path.pop_back();
  line_ = open(path.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(line_, 0) << path;
  EXPECT_EQ(Visible(Exchange("ATZ")), Visible("\r\rELM327 v1.5\r\r>"));
  EXPECT_EQ(Stop(SIGINT), 0);
}

TEST_F(ElmSimTest, RefusesABadTrace) {
  std::string trace = WriteCar("# Quivelan serial trace 1\n   5.000 COM1 tx ATZ\n");
  Start({"--replay", trace});
  EXPECT_EQ(ReadUntil(err_, "\n", 5000), trace + ":2: expected the bytes in double quotes\n");
  int status = 0;
  ASSERT_EQ(waitpid(pid_, &status, 0), pid_);
  pid_ = -1;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
}

// What a user does with a trace from a real car: the simulator plays the car's side on
// a pty, and the program, on the real clock, shows and logs what it did then; and a
// trace made on such a real line replays headless.
TEST_F(ElmSimTest, ASessionReplayedOverAPtyShowsAndLogsTheSame) {
  char dir_template[] = "/tmp/quivelan-replay-XXXXXX";
  ASSERT_NE(mkdtemp(dir_template), nullptr);
  const std::string dir = dir_template;
  std::ofstream(dir + "/quick.toml") << kQuickCar;
  std::ofstream(dir + "/keys.txt") << "wait-for \"Read Trouble Codes\" 10000\nkey Enter\nwait-for Done 10000\n"
                                      "dump list.txt\nkey Esc\nwait 200\nkey Esc\n";
  auto run = [&](const std::string& sub, std::vector<std::string> env) {
    std::string at = dir + "/" + sub;
    mkdir(at.c_str(), 0755);
    env.push_back("QUIVELAN_COM2=none");
    env.push_back("QUIVELAN_SCRIPT=../keys.txt");
    env.push_back("QUIVELAN_SCREEN_DUMP=screen.txt");
    testing_support::ProcessResult r = testing_support::RunProcess(
        "/bin/sh", {"-c", "cd '" + at + "' && exec '" + QUIVELAN_BINARY + "' /DEBUG </dev/null"}, env);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    std::string files;
    for (const char* name : {"/obd.log", "/list.txt", "/screen.txt"}) {
      std::ifstream in(at + name);
      files += std::string(name) + ":\n" +
               std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    return files;
  };
  std::string recorded = run("car", {"QUIVELAN_CAR=../quick.toml", "QUIVELAN_TRACE=../car.trace"});
  Start({"--replay", dir + "/car.trace"});
  std::string path = ReadUntil(out_, "\n", 5000);
  ASSERT_EQ(path.rfind("/dev/pts/", 0), 0u) << path;
  path.pop_back();
  std::string replayed = run("replay", {"QUIVELAN_COM1=" + path, "QUIVELAN_TRACE=../line.trace"});
  EXPECT_NE(recorded.find("P0301"), std::string::npos) << recorded;
  EXPECT_EQ(replayed, recorded);
  EXPECT_EQ(Stop(SIGTERM), 0);
  // And the session recorded on that real line, on the real clock, runs again headless.
  std::string headless = run("headless", {"QUIVELAN_CAR=../line.trace"});
  EXPECT_EQ(headless, recorded);
  std::filesystem::remove_all(dir);
}

}  // namespace
