// The real program in a real terminal (tmux), as a user runs it against the built-in
// simulated demo car (its chip quick): read the codes, open a description, clear, read
// again, quit.
#include <gtest/gtest.h>

#include <string>

#include "support/tmux.h"

namespace {

using testing_support::Line;
using testing_support::Tmux;

// The demo car, its chip quick: the terminal is what these runs try.
const std::string kQuivelan = std::string("env LANG=C.UTF-8 QUIVELAN_CAR=") + QUIVELAN_SOURCE_DIR +
                              "/tests/e2e/quick-car.toml " + QUIVELAN_BINARY;

TEST(QuivelanInATerminal, ReadDescribeClearReadAgainQuit) {
  if (!Tmux::Installed()) GTEST_SKIP() << "tmux is not installed";
  Tmux tmux;
  tmux.Start(80, 25, kQuivelan);
  ASSERT_TRUE(tmux.WaitFor("Read Trouble Codes")) << tmux.Screen();
  EXPECT_EQ(Line(tmux.Screen(), 11).substr(28), "┌────────Menu────────┐");

  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitFor("Trouble Codes═")) << tmux.Screen();
  std::string list = tmux.Screen();
  for (const char* code : {"P0301", "P0171", "P0420", "P0133", "P0741"}) {
    EXPECT_NE(list.find(code), std::string::npos) << code << "\n" << list;
  }
  tmux.Keys("Down");
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitFor("System Adaptive fuel too")) << tmux.Screen();
  EXPECT_NE(tmux.Screen().find("═P0171═"), std::string::npos) << tmux.Screen();
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitFor("Done")) << tmux.Screen();
  tmux.Keys("Escape");
  ASSERT_TRUE(tmux.WaitFor("Clear Trouble Codes")) << tmux.Screen();

  tmux.Keys("Down");
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitFor("Are you sure?")) << tmux.Screen();
  tmux.Keys("Left");
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitFor("Trouble codes cleared")) << tmux.Screen();
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitFor("Read Trouble Codes")) << tmux.Screen();
  tmux.Keys("Up");
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitFor("There are no")) << tmux.Screen();
  tmux.Keys("Enter");
  tmux.Keys("Escape");
  ASSERT_TRUE(tmux.WaitFor("run ended")) << tmux.Screen();
  std::string screen = tmux.Screen();
  EXPECT_NE(screen.find("run ended: 0, tty modes same"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Quivelan, Version 0.96\n  Elm32x device detected.\n  No joystick found.\n"), std::string::npos)
      << "the ordinary screen, start-up lines in place: " << screen;
  EXPECT_EQ(tmux.Format("#{alternate_on}"), "0");
  EXPECT_EQ(tmux.Format("#{cursor_flag}"), "1");
}

TEST(QuivelanInATerminal, OnTheLcdPanel) {
  if (!Tmux::Installed()) GTEST_SKIP() << "tmux is not installed";
  Tmux tmux;
  tmux.Start(80, 32, kQuivelan + " /LCD");
  ASSERT_TRUE(tmux.WaitFor("│▶Read Trouble Codes │")) << tmux.Screen();
  EXPECT_NE(tmux.Screen().find("│   [OBD-II Menu]    │"), std::string::npos) << tmux.Screen();
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitFor("▶P0301")) << tmux.Screen();
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitFor("Cylinder number 1")) << tmux.Screen();
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitFor("▶P0301")) << tmux.Screen();
  tmux.Keys("Escape");
  ASSERT_TRUE(tmux.WaitFor("[OBD-II Menu]")) << tmux.Screen();
  tmux.Keys("Escape");
  ASSERT_TRUE(tmux.WaitFor("run ended")) << tmux.Screen();
  std::string screen = tmux.Screen();
  EXPECT_NE(screen.find("run ended: 0, tty modes same"), std::string::npos) << screen;
  EXPECT_NE(screen.find("  LCD Display Enabled\n"), std::string::npos) << screen;
}

}  // namespace
