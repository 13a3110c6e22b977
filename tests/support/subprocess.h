// Runs a program as its own process, as a user would from a shell, and collects what it
// wrote and how it ended. The process dies with the test's (a test that times out
// leaves nothing running).
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace testing_support {

struct ProcessResult {
  int exit_code = -1;  // 128 + the signal when one ended it
  std::string out;
  std::string err;
};

// Where the process's standard output goes.
enum class StandardOutput {
  kPipe,        // read into `out`
  kClosedPipe,  // a pipe whose reader has gone
  kFull,        // /dev/full: every write fails
  kTerminal,    // standard input and output a pseudo-terminal, its output into `out`
};

// In a child between fork and exec: it gets SIGKILL when the test's thread ends, however
// the test ends. Only async-signal-safe calls.
inline void DieWithParent(pid_t parent) {
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (::getppid() != parent) ::_exit(127);  // the parent went before the line above
}

// In a child of a test run as root: from now on an ordinary user (nobody), as exclusive
// use and file permissions are meant for; false when that cannot be had.
inline bool BecomeNobody() {
  constexpr uid_t kNobody = 65534;
  if (::getuid() != 0) return true;
  return ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0 && ::getuid() != 0;
}

// With StandardOutput::kTerminal: the terminal's size (0: none set) and what is typed at
// it before the program starts, the terminal's modes letting every byte through as typed.
struct TerminalSetup {
  int rows = 0;
  int columns = 0;
  std::string typed;
  // Which standard streams are the terminal: input and output; input alone (output a
  // pipe into `out`, as `quivelan | less` has it); output alone (input /dev/null); or
  // all three, errors into `out` with the rest.
  enum class Streams { kInputAndOutput, kInputOnly, kOutputOnly, kAll } streams = Streams::kInputAndOutput;
};

// `env` is the whole environment of the process, "NAME=value" each; standard input is
// /dev/null (the terminal with kTerminal).
inline ProcessResult RunProcess(const std::string& binary, const std::vector<std::string>& args,
                                const std::vector<std::string>& env, StandardOutput output = StandardOutput::kPipe,
                                const TerminalSetup& setup = {}) {
  ProcessResult result;
  int out[2] = {-1, -1}, err[2];
  if (::pipe2(err, O_CLOEXEC) != 0) return result;
  using Streams = TerminalSetup::Streams;
  int terminal = -1, master = -1;
  if (output == StandardOutput::kTerminal) {
    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return result;
    terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (setup.streams == Streams::kInputOnly) {
      if (::pipe2(out, O_CLOEXEC) != 0) return result;
    } else {
      out[0] = master;
      out[1] = terminal;
    }
    if (setup.rows > 0 || setup.columns > 0) {
      struct winsize size {};
      size.ws_row = static_cast<unsigned short>(setup.rows);
      size.ws_col = static_cast<unsigned short>(setup.columns);
      ::ioctl(out[0], TIOCSWINSZ, &size);
    }
    if (!setup.typed.empty()) {
      termios modes{};
      ::tcgetattr(terminal, &modes);
      modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
      modes.c_iflag &= ~static_cast<tcflag_t>(ICRNL);
      ::tcsetattr(terminal, TCSANOW, &modes);
      if (::write(master, setup.typed.data(), setup.typed.size()) < 0) return result;
    }
  } else if (output == StandardOutput::kFull) {
    out[1] = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  } else if (::pipe2(out, O_CLOEXEC) != 0) {
    return result;
  }
  if (output == StandardOutput::kClosedPipe) {
    ::close(out[0]);
    out[0] = -1;
  }
  std::vector<char*> argv{const_cast<char*>(binary.c_str())};
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  const pid_t parent = ::getpid();
  pid_t pid = ::fork();
  if (pid == 0) {
    DieWithParent(parent);
    if (terminal >= 0) {
      ::setsid();
      ::ioctl(terminal, TIOCSCTTY, 0);
    }
    if (terminal >= 0 && setup.streams != Streams::kOutputOnly) {
      ::dup2(terminal, 0);
    } else {
      int null = ::open("/dev/null", O_RDONLY);
      ::dup2(null, 0);
    }
    ::dup2(out[1], 1);
    ::dup2(terminal >= 0 && setup.streams == Streams::kAll ? terminal : err[1], 2);
    ::execve(binary.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  if (pid > 0) {
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* into[2] = {&result.out, &result.err};
    int open = out[0] >= 0 ? 2 : 1;
    while (open > 0 && ::poll(fds, 2, -1) > 0) {
      for (int i = 0; i < 2; i++) {
        if (fds[i].revents == 0) continue;
        char buf[4096];
        ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
        if (n > 0) {
          into[i]->append(buf, static_cast<size_t>(n));
        } else {  // a pty's master reads EIO once the last slave has gone
          fds[i].fd = -1;
          open--;
        }
      }
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  if (out[0] >= 0) ::close(out[0]);
  if (master >= 0 && master != out[0]) ::close(master);
  if (terminal >= 0 && terminal != out[1]) ::close(terminal);
  ::close(err[0]);
  return result;
}

// Another program with `path` open as its standard input while the object lives: `cat`
// reading from it (`reads`), or `sleep` only holding it. Ready once it runs under its name.
class HoldingProcess {
 public:
  HoldingProcess(const std::string& path, bool reads) : name_(reads ? "cat" : "sleep") {
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
      DieWithParent(parent);
      int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY);
      int null = ::open("/dev/null", O_WRONLY);
      if (fd < 0 || null < 0 || ::dup2(fd, 0) < 0 || ::dup2(null, 1) < 0) ::_exit(127);
      if (reads)
        ::execlp("cat", "cat", static_cast<char*>(nullptr));
      else
        ::execlp("sleep", "sleep", "60", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    for (int waited = 0; pid_ > 0 && waited < 2000 && Name() != name_; waited += 5) ::usleep(5000);
  }
  ~HoldingProcess() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  HoldingProcess(const HoldingProcess&) = delete;
  HoldingProcess& operator=(const HoldingProcess&) = delete;

  bool ok() const { return pid_ > 0 && Name() == name_; }
  pid_t pid() const { return pid_; }
  const std::string& name() const { return name_; }

 private:
  std::string Name() const {
    std::string name;
    if (FILE* comm = std::fopen(("/proc/" + std::to_string(pid_) + "/comm").c_str(), "r")) {
      char buf[64] = {};
      if (std::fgets(buf, sizeof buf, comm)) name = buf;
      std::fclose(comm);
    }
    if (!name.empty() && name.back() == '\n') name.pop_back();
    return name;
  }

  std::string name_;
  pid_t pid_ = -1;
};

}  // namespace testing_support
