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

#include "support/tmux.h"

namespace {

using testing_support::Line;
using testing_support::Tmux;

// The locale is set for the demo itself, so the box characters do not depend on the locale of
// whoever runs the tests.
const std::string kDemo = std::string("env LANG=C.UTF-8 ") + QUIVELAN_BOX_DEMO;

TEST(BoxDemoInATerminal, AnsweredByKeysAndTheTerminalRestored) {
  if (!Tmux::Installed()) GTEST_SKIP() << "tmux is not installed";
  Tmux tmux;
  tmux.Start(100, 30, kDemo);
  ASSERT_TRUE(tmux.WaitFor("Are you sure?")) << tmux.Screen();
  std::string screen = tmux.Screen();
  // The box starts at column 25, so 24 blanks stand before it. They are one byte each, which lets
  // substr cut by column here; the frame characters after them take three bytes each.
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
  // Moving the choice changes colours but no letters, so the wait compares with the coloured
  // capture taken before the key, and the next one looks for the button's colour codes.
  ASSERT_TRUE(tmux.WaitForChange(coloured));
  EXPECT_TRUE(tmux.WaitFor("\x1B[34m\x1B[107m Yes ", true)) << tmux.Coloured();
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitFor("run ended")) << tmux.Screen();
  screen = tmux.Screen();
  // The demo exits with the number of the button: 1 for Yes, 2 for No.
  EXPECT_NE(screen.find("run ended: 1, tty modes same"), std::string::npos) << screen;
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
  // Exactly the smallest size the notice asks for, so the box has to appear at the limit itself.
  tmux.Run("resize-window -t e2e -x 80 -y 25");
  ASSERT_TRUE(tmux.WaitFor("Are you sure?")) << tmux.Screen();
  EXPECT_EQ(tmux.Screen().find("needs 80x25"), std::string::npos);
  tmux.Keys("Escape");
  ASSERT_TRUE(tmux.WaitFor("run ended")) << tmux.Screen();
  // Escape answers with the box's default, which the demo sets to button 2.
  EXPECT_NE(tmux.Screen().find("run ended: 2, tty modes same"), std::string::npos) << tmux.Screen();
}

TEST(BoxDemoInATerminal, ASignalEndsTheRunAndTheTerminalIsRestored) {
  if (!Tmux::Installed()) GTEST_SKIP() << "tmux is not installed";
  Tmux tmux;
  tmux.Start(100, 30, kDemo);
  ASSERT_TRUE(tmux.WaitFor("Are you sure?")) << tmux.Screen();
  pid_t pid = tmux.Pid();
  // A pid of 0 or below would make kill signal a whole group of processes, the test's own
  // included, so it is checked first.
  ASSERT_GT(pid, 0);
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  ASSERT_TRUE(tmux.WaitFor("run ended")) << tmux.Screen();
  std::string screen = tmux.Screen();
  // 143 is 128 plus 15, the number of SIGTERM, as a shell reports a program ended by a signal.
  EXPECT_NE(screen.find("run ended: 143, tty modes same"), std::string::npos) << screen;
  EXPECT_NE(screen.find("a start-up line"), std::string::npos) << screen;
  EXPECT_EQ(tmux.Format("#{alternate_on}"), "0");
  EXPECT_EQ(tmux.Format("#{cursor_flag}"), "1");
}

// Without a terminal: scripted keys, only the console's lines on standard output, and
// the final screen dumped.
TEST(BoxDemoHeadless, ScriptedKeysAndAScreenDump) {
  // mkdtemp writes the final name over the X's, so this must be an array that can be changed.
  char dir[] = "/tmp/quivelan-headless-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string d = dir;
  // The stream is a temporary, closed at the end of the statement, so the script is complete on
  // disk before the demo starts.
  std::ofstream(d + "/keys.txt") << "wait-for \"Are you sure?\"\nkey Left\nkey Enter\n";
  const std::string command = "QUIVELAN_SCRIPT=" + d + "/keys.txt QUIVELAN_SCREEN_DUMP=" + d + "/screen.txt " +
                              QUIVELAN_BOX_DEMO + " </dev/null";
  FILE* p = popen(command.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::string out;
  char buf[1024];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  // The output is read to its end first; waiting earlier could hang if the demo blocked on a full
  // pipe. pclose returns a wait status, from which the exit code has to be extracted.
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
  // Dumped rows are filled out to 80 columns: 22 characters and 58 blanks here, 17 and 63 below.
  EXPECT_EQ(second, "Box demo, Version 0.96" + std::string(58, ' ')) << "the screen as the box left it";
  EXPECT_EQ(third, "  a start-up line" + std::string(63, ' '));
  std::filesystem::remove_all(d);
}

}  // namespace
