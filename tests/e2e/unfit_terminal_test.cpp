// The real program started in a terminal it cannot draw on: refused at once, in one
// line, before anything typed there can reach a menu that nobody sees.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/subprocess.h"

namespace {

struct UnfitTerminal {
  const char* name;
  std::string term;
  int rows, columns;
  const char* said;  // in the one line
};

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void PrintTo(const UnfitTerminal& c, std::ostream* os) { *os << c.name; }

class UnfitTerminalTest : public testing::TestWithParam<UnfitTerminal> {};

// Down, Enter, Left, Enter, Enter, Esc typed at once: on the menu they would ask to
// clear, say yes, take the notice and quit. None may reach the car.
TEST_P(UnfitTerminalTest, IsRefusedBeforeAKeyIsTaken) {
  const UnfitTerminal& c = GetParam();
  char dir_template[] = "/tmp/quivelan-unfit-XXXXXX";
  ASSERT_NE(::mkdtemp(dir_template), nullptr);
  const std::string dir = dir_template;
  const std::string trace = dir + "/run.trace";
  const std::vector<std::string> env = {
      "LANG=C.UTF-8", "TERM=" + c.term, "QUIVELAN_TRACE=" + trace,
      std::string("QUIVELAN_CAR=") + QUIVELAN_SOURCE_DIR + "/tests/e2e/quick-car.toml"};
  testing_support::TerminalSetup setup;
  setup.rows = c.rows;
  setup.columns = c.columns;
  setup.typed = "\x1b[B\r\x1b[D\r\r\x1b";
  testing_support::ProcessResult run =
      testing_support::RunProcess(QUIVELAN_BINARY, {}, env, testing_support::StandardOutput::kTerminal, setup);
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  EXPECT_EQ(run.err.rfind("quivelan: this terminal cannot show the screen (", 0), 0u) << run.err;
  EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "") << "nothing drawn, nothing started";
  EXPECT_EQ(ReadWhole(trace).find("04"), std::string::npos) << "the chip heard no clear";

  // The help screen needs no screen, and a script stands in for the user.
  testing_support::ProcessResult help =
      testing_support::RunProcess(QUIVELAN_BINARY, {"/?"}, env, testing_support::StandardOutput::kTerminal, setup);
  EXPECT_EQ(help.exit_code, 0) << help.err;
  EXPECT_NE(help.out.find("Quivelan V0.96"), std::string::npos) << help.out;
  std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, UnfitTerminalTest,
    testing::Values(UnfitTerminal{"UnknownType", "nosuchterm", 25, 80, "TERM=nosuchterm, a type this computer has"},
                    UnfitTerminal{"NewTypeOverSsh", "xterm-ghostty", 25, 80, "TERM=xterm-ghostty"},
                    UnfitTerminal{"Dumb", "dumb", 25, 80, "TERM=dumb"},
                    UnfitTerminal{"TooManyRows", "xterm-256color", 32768, 80, "80x32768, more than 32767"},
                    UnfitTerminal{"TooManyColumns", "xterm-256color", 25, 40000, "40000x25, more than 32767"}),
    [](const testing::TestParamInfo<UnfitTerminal>& info) { return std::string(info.param.name); });

// The real program in a pseudo-terminal that the test resizes and types at, its output
// read as it comes.
class PtyRun {
 public:
  PtyRun(const std::vector<std::string>& env, int rows, int columns) {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) return;
    Resize(rows, columns);
    std::vector<char*> envp;
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    const std::string slave = ::ptsname(master_);
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
      testing_support::DieWithParent(parent);
      ::setsid();
      int fd = ::open(slave.c_str(), O_RDWR);
      ::ioctl(fd, TIOCSCTTY, 0);
      for (int std_fd = 0; std_fd < 3; std_fd++) ::dup2(fd, std_fd);
      char* argv[] = {const_cast<char*>(QUIVELAN_BINARY), nullptr};
      ::execve(QUIVELAN_BINARY, argv, envp.data());
      ::_exit(127);
    }
  }
  ~PtyRun() {
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
  }
  void Resize(int rows, int columns) {
    struct winsize size {};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    ::ioctl(master_, TIOCSWINSZ, &size);
  }
  void Type(const std::string& keys) {
    if (::write(master_, keys.data(), keys.size()) < 0) ADD_FAILURE() << "typing";
  }
  // Reads until `text` has come since the last call, or 10 s have passed.
  bool WaitFor(const std::string& text) {
    for (int i = 0; i < 500; i++) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, 20) > 0) {
        char buf[65536];
        ssize_t n = ::read(master_, buf, sizeof buf);
        if (n > 0) {
          seen_.append(buf, static_cast<size_t>(n));
          all_.append(buf, static_cast<size_t>(n));
        }
      }
      size_t at = seen_.find(text);
      if (at != std::string::npos) {
        seen_.erase(0, at + text.size());
        return true;
      }
    }
    return false;
  }
  const std::string& seen() const { return seen_; }
  // All it wrote.
  const std::string& all() const { return all_; }
  // The exit code once it has ended, within 10 s; -1 otherwise.
  int Ended() {
    for (int i = 0; i < 500; i++) {
      int status = 0;
      WaitFor("\x01");  // keep the terminal's output flowing
      if (::waitpid(pid_, &status, WNOHANG) == pid_) {
        ended_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
    }
    return -1;
  }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  bool ended_ = false;
  std::string seen_, all_;
};

// A resize past what the terminal library holds is said as the too-small notice is,
// takes no key while it stands, and the screen comes back once the terminal fits again.
TEST(FitTerminal, ResizedPastWhatTheLibraryHoldsSaysSoAndComesBack) {
  struct Size {
    int rows, columns;
    const char* said;
  };
  for (const Size& size :
       {Size{32768, 80, "80x32768. Please make it smaller."}, Size{25, 40000, "40000x25. Please make it smaller."}}) {
    SCOPED_TRACE(size.said);
    PtyRun run({"LANG=C.UTF-8", "TERM=xterm-256color",
                std::string("QUIVELAN_CAR=") + QUIVELAN_SOURCE_DIR + "/tests/e2e/quick-car.toml"},
               25, 80);
    ASSERT_TRUE(run.WaitFor("Read Trouble Codes"));
    run.Resize(size.rows, size.columns);
    ASSERT_TRUE(run.WaitFor("Quivelan can be drawn on at most 32767 rows and columns;"));
    ASSERT_TRUE(run.WaitFor(size.said));
    run.Type("\x1b[B\r");  // behind the notice: lost, not a move to the clear and a choice
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // read while it stands
    run.Resize(25, 80);
    ASSERT_TRUE(run.WaitFor("Read Trouble Codes")) << testing::PrintToString(run.seen());
    EXPECT_EQ(run.all().find("Are you sure?"), std::string::npos) << "a key typed behind the notice acted";
    run.Type("\x1b");
    EXPECT_EQ(run.Ended(), 0);
  }
}

}  // namespace
