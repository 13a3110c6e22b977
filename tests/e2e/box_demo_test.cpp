// The demo program in a real terminal (tmux): answered by keys, read off the pane, and
// the terminal as it was afterwards.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

class Tmux {
 public:
  Tmux() {
    char dir[] = "/tmp/quivelan-e2e-XXXXXX";
    dir_ = mkdtemp(dir);
    std::ofstream(dir_ + "/tmux.conf") << "set -g remain-on-exit on\nset -g default-terminal tmux-256color\n";
    base_ = "TERM=xterm-256color tmux -u -L quivelan-e2e-" + std::to_string(getpid()) + " -f " + dir_ + "/tmux.conf ";
  }
  ~Tmux() {
    Run("kill-server");
    std::filesystem::remove_all(dir_);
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
                                    << "echo \"demo ended: $code, tty modes $modes\"\n"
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
  bool WaitFor(const std::string& text, bool coloured = false) {
    for (int i = 0; i < 200; i++) {
      if ((coloured ? Coloured() : Screen()).find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  bool WaitForChange(const std::string& from) {
    for (int i = 0; i < 200; i++) {
      if (Coloured() != from) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

 private:
  std::string dir_, base_;
};

const std::string kDemo = std::string("env LANG=C.UTF-8 ") + QUIVELAN_BOX_DEMO;

std::string Line(const std::string& screen, int row) {
  size_t pos = 0;
  for (int i = 1; i < row && pos != std::string::npos; i++) pos = screen.find('\n', pos) + 1;
  return screen.substr(pos, screen.find('\n', pos) - pos);
}

TEST(BoxDemoInATerminal, AnsweredByKeysAndTheTerminalRestored) {
  if (!Tmux::Installed()) GTEST_SKIP() << "tmux is not installed";
  Tmux tmux;
  tmux.Start(100, 30, kDemo);
  ASSERT_TRUE(tmux.WaitFor("Are you sure?")) << tmux.Screen();
  std::string screen = tmux.Screen();
  EXPECT_EQ(Line(screen, 8).substr(0, 24), std::string(24, ' '));
  EXPECT_EQ(Line(screen, 8).substr(24), "╔═════════Clear Codes════════╗");
  EXPECT_EQ(Line(screen, 13).substr(24), "║         Yes ▄  No ▄        ║");
  EXPECT_EQ(tmux.Format("#{alternate_on}"), "1");
  EXPECT_EQ(tmux.Format("#{cursor_flag}"), "0") << "the box hides the cursor";
  // Black on light cyan, and " No " blue on bright white: bright backgrounds, not blinking.
  std::string coloured = tmux.Coloured();
  EXPECT_NE(coloured.find("\x1B[30m\x1B[106m║"), std::string::npos) << coloured;
  EXPECT_NE(coloured.find("\x1B[34m\x1B[107m No "), std::string::npos) << coloured;
  EXPECT_EQ(coloured.find("\x1B[5m"), std::string::npos) << "nothing blinks";

  tmux.Keys("Left");
  ASSERT_TRUE(tmux.WaitForChange(coloured));
  EXPECT_TRUE(tmux.WaitFor("\x1B[34m\x1B[107m Yes ", true)) << tmux.Coloured();
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitFor("demo ended")) << tmux.Screen();
  screen = tmux.Screen();
  EXPECT_NE(screen.find("demo ended: 1, tty modes same"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Box demo, Version 0.96\n  a start-up line\n"), std::string::npos)
      << "the ordinary screen, start-up lines in place: " << screen;
  EXPECT_EQ(screen.find("Are you sure?"), std::string::npos) << screen;
  EXPECT_EQ(tmux.Format("#{alternate_on}"), "0");
  EXPECT_EQ(tmux.Format("#{cursor_flag}"), "1");
}

TEST(BoxDemoInATerminal, TooSmallUntilResizedAndEscGivesTheDefault) {
  if (!Tmux::Installed()) GTEST_SKIP() << "tmux is not installed";
  Tmux tmux;
  tmux.Start(60, 20, kDemo);
  ASSERT_TRUE(tmux.WaitFor("needs 80x25")) << tmux.Screen();
  EXPECT_EQ(tmux.Screen().find("Are you sure?"), std::string::npos);
  tmux.Run("resize-window -t e2e -x 80 -y 25");
  ASSERT_TRUE(tmux.WaitFor("Are you sure?")) << tmux.Screen();
  EXPECT_EQ(tmux.Screen().find("needs 80x25"), std::string::npos);
  tmux.Keys("Escape");
  ASSERT_TRUE(tmux.WaitFor("demo ended")) << tmux.Screen();
  EXPECT_NE(tmux.Screen().find("demo ended: 2, tty modes same"), std::string::npos) << tmux.Screen();
}

TEST(BoxDemoInATerminal, ASignalEndsTheRunAndTheTerminalIsRestored) {
  if (!Tmux::Installed()) GTEST_SKIP() << "tmux is not installed";
  Tmux tmux;
  tmux.Start(100, 30, kDemo);
  ASSERT_TRUE(tmux.WaitFor("Are you sure?")) << tmux.Screen();
  pid_t pid = tmux.Pid();
  ASSERT_GT(pid, 0);
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  ASSERT_TRUE(tmux.WaitFor("demo ended")) << tmux.Screen();
  std::string screen = tmux.Screen();
  EXPECT_NE(screen.find("demo ended: 143, tty modes same"), std::string::npos) << screen;
  EXPECT_NE(screen.find("a start-up line"), std::string::npos) << screen;
  EXPECT_EQ(tmux.Format("#{alternate_on}"), "0");
  EXPECT_EQ(tmux.Format("#{cursor_flag}"), "1");
}

// Without a terminal: scripted keys, only the console's lines on standard output, and
// the final screen dumped.
TEST(BoxDemoHeadless, ScriptedKeysAndAScreenDump) {
  char dir[] = "/tmp/quivelan-headless-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string d = dir;
  std::ofstream(d + "/keys.txt") << "wait-for \"Are you sure?\"\nkey Left\nkey Enter\n";
  const std::string command = "QUIVELAN_SCRIPT=" + d + "/keys.txt QUIVELAN_SCREEN_DUMP=" + d + "/screen.txt " +
                              QUIVELAN_BOX_DEMO + " </dev/null";
  FILE* p = popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[1024];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  int status = pclose(p);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1) << "Left, then Enter: Yes";
  EXPECT_EQ(out, "\nBox demo, Version 0.96\n  a start-up line\n");
  std::ifstream dump(d + "/screen.txt");
  std::string first, second, third;
  std::getline(dump, first);
  std::getline(dump, second);
  std::getline(dump, third);
  EXPECT_EQ(first, std::string(80, ' '));
  EXPECT_EQ(second, "Box demo, Version 0.96" + std::string(58, ' ')) << "the screen as the box left it";
  EXPECT_EQ(third, "  a start-up line" + std::string(63, ' '));
  std::filesystem::remove_all(d);
}

}  // namespace
