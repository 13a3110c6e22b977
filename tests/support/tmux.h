// A real terminal for end-to-end runs: a private tmux server with one pane, typed at
// with send-keys and read with capture-pane.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace testing_support {

class Tmux {
 public:
  Tmux() {
    char dir[] = "/tmp/quivelan-e2e-XXXXXX";
    dir_ = mkdtemp(dir);
    std::ofstream(dir_ + "/tmux.conf") << "set -g remain-on-exit on\nset -g default-terminal tmux-256color\n";
    // A server of its own: one that an earlier instance is still taking down would
    // take this one's session with it.
    base_ = "TERM=xterm-256color tmux -u -S " + dir_ + "/socket -f " + dir_ + "/tmux.conf ";
    StartWatchdog();
  }
  ~Tmux() {
    Run("kill-server");
    std::filesystem::remove_all(dir_);
    if (watchdog_pipe_ >= 0) ::close(watchdog_pipe_);  // the watchdog has nothing left to do
    if (watchdog_ > 0) ::waitpid(watchdog_, nullptr, 0);
  }
  static bool Installed() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

  std::string Run(const std::string& args) {
    std::string out;
    FILE* p = popen((base_ + args + " 2>&1").c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
  }
  // Starts `command` in a pane of the given size; the shell around it keeps the pane
  // alive afterwards and says whether the terminal's modes came back.
  void Start(int columns, int rows, const std::string& command) {
    std::ofstream(dir_ + "/run.sh") << "before=$(stty -g)\n"
                                    << "sh -c 'echo $$ > " << dir_ << "/pid; exec " << command << "'\n"
                                    << "code=$?\n"
                                    << "[ \"$(stty -g)\" = \"$before\" ] && modes=same || modes=changed\n"
                                    << "echo \"run ended: $code, tty modes $modes\"\n"
                                    << "sleep 60\n";
    Run("new-session -d -s e2e -x " + std::to_string(columns) + " -y " + std::to_string(rows) + " 'sh " + dir_ +
        "/run.sh'");
  }
  // The process id of the command.
  pid_t Pid() {
    std::ifstream in(dir_ + "/pid");
    pid_t pid = 0;
    in >> pid;
    return pid;
  }
  std::string Screen() { return Run("capture-pane -p -t e2e"); }
  std::string Coloured() { return Run("capture-pane -e -p -t e2e"); }
  std::string Format(const std::string& f) {
    std::string out = Run("display -p -t e2e '" + f + "'");
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
  }
  void Keys(const std::string& keys) { Run("send-keys -t e2e " + keys); }
  // Waits (real time: this is a real terminal) until the pane shows `text`.
  bool WaitFor(const std::string& text, bool coloured = false, int tries = 500) {
    for (int i = 0; i < tries; i++) {
      if ((coloured ? Coloured() : Screen()).find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(kLook);
    }
    return false;
  }
  bool WaitForChange(const std::string& from) {
    for (int i = 0; i < 500; i++) {
      if (Coloured() != from) return true;
      std::this_thread::sleep_for(kLook);
    }
    return false;
  }

 private:
  // The server is a daemon of its own: a test that ends any other way than through the
  // destructor (a time-out kills it) would leave it, and the program in its pane,
  // running. A child waits on a pipe only this process writes to; when the pipe closes,
  // however the test went, it takes the server down.
  void StartWatchdog() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return;
    const std::string kill = base_ + "kill-server >/dev/null 2>&1";
    watchdog_ = ::fork();
    if (watchdog_ == 0) {
      // Nothing of the test's held open here (a pty whose hang-up a test waits for).
      for (int fd = 3; fd < 1024; fd++)
        if (fd != ends[0]) ::close(fd);
      char byte;
      while (::read(ends[0], &byte, 1) < 0 && errno == EINTR) {
      }
      ::execl("/bin/sh", "sh", "-c", kill.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(ends[0]);
    watchdog_pipe_ = ends[1];
  }

  // Between two looks at the pane: each is a tmux client of its own.
  static constexpr std::chrono::milliseconds kLook{20};
  std::string dir_, base_;
  pid_t watchdog_ = -1;
  int watchdog_pipe_ = -1;
};

// Row `row` (1-based) of a captured pane.
inline std::string Line(const std::string& screen, int row) {
  size_t pos = 0;
  for (int i = 1; i < row && pos != std::string::npos; i++) pos = screen.find('\n', pos) + 1;
  return screen.substr(pos, screen.find('\n', pos) - pos);
}

}  // namespace testing_support
