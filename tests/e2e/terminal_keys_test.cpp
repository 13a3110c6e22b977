// The real program in a real terminal (tmux) with every kind of display: the keyboard
// drives it whatever shows, the built-in panel shows in an ordinary terminal, the
// keypad's keys are keys, and nothing runs unseen behind the size notice.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <ostream>
#include <string>
#include <thread>

#include "host/pty_peer.h"
#include "support/tmux.h"

namespace {

using testing_support::PtyPeer;
using testing_support::Tmux;

// The demo car, its chip quick: the terminal is what these runs try.
const std::string kQuivelan = std::string("env LANG=C.UTF-8 QUIVELAN_CAR=") + QUIVELAN_SOURCE_DIR +
                              "/tests/e2e/quick-car.toml " + QUIVELAN_BINARY;

// What a display on a pty has been sent, until it holds `text` (real time: a busy
// machine may take a while).
bool DisplayShows(PtyPeer& display, std::string& got, const std::string& text) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (got.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) got += display.Read(1, 50);
  return got.find(text) != std::string::npos;
}

// The modes of the pane's terminal while the program runs in it.
termios PaneModes(Tmux& tmux) {
  termios t{};
  int fd = ::open(tmux.Format("#{pane_tty}").c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0) {
    ::tcgetattr(fd, &t);
    ::close(fd);
  }
  return t;
}

TEST(QuivelanOnARealDisplay, TheKeyboardDrivesItAndTheTerminalComesBack) {
  if (!Tmux::Installed()) GTEST_SKIP() << "tmux is not installed";
  // Ended by Esc, by a stop signal, by a crash.
  for (int signal : {0, SIGTERM, SIGSEGV}) {
    SCOPED_TRACE(signal ? strsignal(signal) : "Esc");
    PtyPeer display;
    ASSERT_TRUE(display.ok());
    Tmux tmux;
    tmux.Start(80, 25, "env QUIVELAN_COM2=" + display.path() + " " + kQuivelan + " /LCD");
    std::string sent;
    ASSERT_TRUE(DisplayShows(display, sent, "Read Trouble Codes")) << sent;
    ASSERT_TRUE(tmux.WaitFor("LCD Display Enabled")) << tmux.Screen();
    termios running = PaneModes(tmux);
    EXPECT_EQ(running.c_lflag & (ECHO | ICANON), 0u) << "keys go to the program, unechoed";
    EXPECT_NE(running.c_lflag & ISIG, 0u) << "Ctrl-C still ends the run";

    tmux.Keys("Down");
    tmux.Keys("Up");
    tmux.Keys("Enter");
    ASSERT_TRUE(DisplayShows(display, sent, "P0301")) << "the list on the display";
    std::string screen = tmux.Screen();
    EXPECT_EQ(screen.find("^["), std::string::npos) << "nothing echoed: " << screen;
    EXPECT_NE(screen.find("Quivelan, Version 0.96"), std::string::npos) << "the start-up lines stay: " << screen;
    EXPECT_EQ(tmux.Format("#{alternate_on}"), "0");

    if (signal) {
      ASSERT_EQ(::kill(tmux.Pid(), signal), 0);
      ASSERT_TRUE(tmux.WaitFor("run ended")) << tmux.Screen();
      std::string ended = "run ended: " + std::to_string(128 + signal) + ", tty modes same";
      EXPECT_NE(tmux.Screen().find(ended), std::string::npos) << tmux.Screen();
    } else {
      tmux.Keys("Escape");
      tmux.Keys("Escape");
      ASSERT_TRUE(tmux.WaitFor("run ended")) << tmux.Screen();
      EXPECT_NE(tmux.Screen().find("run ended: 0, tty modes same"), std::string::npos) << tmux.Screen();
    }
  }
}

struct PanelCase {
  int columns, rows;
  bool last_lines;  // room for the screen's last start-up lines above the panel
};

std::ostream& operator<<(std::ostream& os, const PanelCase& c) { return os << c.columns << "x" << c.rows; }

class QuivelanOnThePanelIn : public ::testing::TestWithParam<PanelCase> {};

TEST_P(QuivelanOnThePanelIn, AnOrdinaryTerminalDrivenByTheKeypad) {
  if (!Tmux::Installed()) GTEST_SKIP() << "tmux is not installed";
  const PanelCase& c = GetParam();
  Tmux tmux;
  tmux.Start(c.columns, c.rows, kQuivelan + " /LCD");
  ASSERT_TRUE(tmux.WaitFor("│▶Read Trouble Codes │")) << tmux.Screen();
  std::string screen = tmux.Screen();
  EXPECT_EQ(screen.find("needs"), std::string::npos) << screen;
  EXPECT_EQ(screen.find("  No joystick found.") != std::string::npos, c.last_lines) << screen;

  // The keypad in application mode: 2 and 8 are Down and Up, its Enter is Enter; Alt
  // and a letter is no Esc, so the menu stays.
  tmux.Keys("KP2");
  ASSERT_TRUE(tmux.WaitFor("│▶Clear Codes")) << tmux.Screen();
  tmux.Keys("KP8");
  ASSERT_TRUE(tmux.WaitFor("│▶Read Trouble Codes")) << tmux.Screen();
  tmux.Keys("M-x");
  tmux.Keys("KPEnter");
  ASSERT_TRUE(tmux.WaitFor("▶P0301")) << tmux.Screen();
  tmux.Keys("Escape");
  ASSERT_TRUE(tmux.WaitFor("[OBD-II Menu]")) << tmux.Screen();
  tmux.Keys("Escape");
  ASSERT_TRUE(tmux.WaitFor("run ended")) << tmux.Screen();
  std::string joined = tmux.Run("capture-pane -p -J -t e2e");  // the narrow pane wraps it
  EXPECT_NE(joined.find("run ended: 0, tty modes same"), std::string::npos) << joined;
}

INSTANTIATE_TEST_SUITE_P(Sizes, QuivelanOnThePanelIn,
                         ::testing::Values(PanelCase{80, 25, true}, PanelCase{100, 30, true}, PanelCase{40, 8, true},
                                           PanelCase{22, 6, false}));

TEST(QuivelanOnThePanel, TheNoticeOnlyWhenEvenThePanelDoesNotFit) {
  if (!Tmux::Installed()) GTEST_SKIP() << "tmux is not installed";
  Tmux tmux;
  tmux.Start(20, 5, kQuivelan + " /LCD");
  ASSERT_TRUE(tmux.WaitFor("needs 22x6")) << tmux.Screen();
  tmux.Run("resize-window -t e2e -x 30 -y 6");
  ASSERT_TRUE(tmux.WaitFor("│▶Read Trouble Codes │")) << tmux.Screen();
  tmux.Keys("Escape");
  ASSERT_TRUE(tmux.WaitFor("run ended")) << tmux.Screen();
  EXPECT_NE(tmux.Screen().find("run ended: 0, tty modes same"), std::string::npos) << tmux.Screen();
}

TEST(QuivelanInATerminal, KeysTypedBehindTheSizeNoticeAreLost) {
  if (!Tmux::Installed()) GTEST_SKIP() << "tmux is not installed";
  Tmux tmux;
  tmux.Start(70, 20, kQuivelan);
  ASSERT_TRUE(tmux.WaitFor("needs 80x25")) << tmux.Screen();
  tmux.Keys("Enter");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  tmux.Run("resize-window -t e2e -x 80 -y 25");
  ASSERT_TRUE(tmux.WaitFor("Read Trouble Codes")) << tmux.Screen();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::string screen = tmux.Screen();
  EXPECT_EQ(screen.find("Trouble Codes═"), std::string::npos) << "no read ran unseen: " << screen;
  tmux.Keys("Escape");
  ASSERT_TRUE(tmux.WaitFor("run ended")) << tmux.Screen();
  EXPECT_NE(tmux.Screen().find("run ended: 0, tty modes same"), std::string::npos) << tmux.Screen();
}

}  // namespace
