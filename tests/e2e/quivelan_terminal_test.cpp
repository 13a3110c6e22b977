// The real program in a real terminal (tmux), as a user runs it against the built-in
// simulated demo car (its chip quick): read the codes, open a description, clear, read
// again, quit.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "support/tmux.h"

namespace {

using testing_support::Line;
using testing_support::Tmux;

// The demo car, its chip quick: the terminal is what these runs try.
const std::string kQuivelan = std::string("env LANG=C.UTF-8 QUIVELAN_CAR=") + QUIVELAN_SOURCE_DIR +
                              "/tests/e2e/quick-car.toml " + QUIVELAN_BINARY;

// Nearly every key waits for the screen that the one before it brings up. Sent blindly, a key
// could reach the wrong window, as the program runs at its own speed.
TEST(QuivelanInATerminal, ReadDescribeClearReadAgainQuit) {
  if (!Tmux::Installed()) GTEST_SKIP() << "tmux is not installed";
  Tmux tmux;
  tmux.Start(80, 25, kQuivelan);
  ASSERT_TRUE(tmux.WaitFor("Read Trouble Codes")) << tmux.Screen();
  EXPECT_EQ(Line(tmux.Screen(), 11).substr(28), "┌────────Menu────────┐");

  tmux.Keys("Enter");
  // The frame character after the words tells the list's title from the menu entry "Read Trouble
  // Codes", which may still be showing.
  ASSERT_TRUE(tmux.WaitFor("Trouble Codes═")) << tmux.Screen();
  std::string list = tmux.Screen();
  for (const char* code : {"P0301", "P0171", "P0420", "P0133", "P0741"}) {
    EXPECT_NE(list.find(code), std::string::npos) << code << "\n" << list;
  }
  // One step down from P0301 is P0171, and the title of the description confirms that the bar was
  // there.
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
  // The question opens on No, so Left is needed before Enter to really clear.
  tmux.Keys("Left");
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitFor("Trouble codes cleared")) << tmux.Screen();
  tmux.Keys("Enter");
  ASSERT_TRUE(tmux.WaitFor("Read Trouble Codes")) << tmux.Screen();
  // The menu comes back with its bar on the clear entry, so Up is needed to read again. The second
  // read must find nothing, which proves that the clear reached the simulated car.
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
  // Closing the description returns to the list with the mark still on the same code. The two
  // Escapes after that leave the list and then the menu, which ends the program.
  ASSERT_TRUE(tmux.WaitFor("▶P0301")) << tmux.Screen();
  tmux.Keys("Escape");
  ASSERT_TRUE(tmux.WaitFor("[OBD-II Menu]")) << tmux.Screen();
  tmux.Keys("Escape");
  ASSERT_TRUE(tmux.WaitFor("run ended")) << tmux.Screen();
  std::string screen = tmux.Screen();
  EXPECT_NE(screen.find("run ended: 0, tty modes same"), std::string::npos) << screen;
  EXPECT_NE(screen.find("  LCD Display Enabled\n"), std::string::npos) << screen;
}

// What a person sees in a pane captured with its colours: each character with the
// colours and modes it shows in, a blank's foreground left out (nothing shows it).
std::string Seen(const std::string& coloured) {
  std::string seen;
  // -1 stands for the terminal's default colour. These states carry on from one character to the
  // next, and across line ends, until a code changes them.
  int fg = -1, bg = -1;
  bool bold = false, blink = false, underline = false, reverse = false;
  // The loop has no step of its own: each branch moves i past what it has read.
  for (size_t i = 0; i < coloured.size();) {
    if (coloured.compare(i, 2, "\x1B[") == 0) {
      // Sequences are taken to end in "m", as colour and mode codes do. One without its end stops
      // the reading.
      size_t end = coloured.find('m', i);
      if (end == std::string::npos) break;
      std::vector<int> codes;
      std::string params = coloured.substr(i + 2, end - i - 2);
      size_t at = 0;
      do {
        // atoi stops at the semicolon, so "1;31" gives 1 and then 31. With no parameters at all it
        // gives a single 0, which is the reset that an empty sequence means.
        codes.push_back(std::atoi(params.c_str() + at));
        at = params.find(';', at);
      } while (at != std::string::npos && ++at);
      for (size_t k = 0; k < codes.size(); k++) {
        const int c = codes[k];
        if (c == 0) fg = bg = -1, bold = blink = underline = reverse = false;
        if (c == 1) bold = true;
        if (c == 22) bold = false;
        if (c == 4) underline = true;
        if (c == 24) underline = false;
        if (c == 5) blink = true;
        if (c == 25) blink = false;
        if (c == 7) reverse = true;
        if (c == 27) reverse = false;
        if ((c >= 30 && c <= 37) || (c >= 90 && c <= 97)) fg = c;
        if (c == 39) fg = -1;
        if ((c >= 40 && c <= 47) || (c >= 100 && c <= 107)) bg = c;
        if (c == 49) bg = -1;
        // In the form 38;5;n the colour is the third number. Adding 1000 keeps palette numbers
        // apart from the plain codes, so 38;5;1 becomes 1001 and not a mode. Skipping two keeps
        // the 5 from being read as blink.
        if ((c == 38 || c == 48) && k + 2 < codes.size()) {
          (c == 38 ? fg : bg) = 1000 + codes[k + 2];
          k += 2;
        }
      }
      i = end + 1;
      continue;
    }
    // Bytes of the form 10xxxxxx continue a UTF-8 character, so a frame character of three bytes
    // stays in one piece.
    size_t length = 1;
    while (i + length < coloured.size() && (coloured[i + length] & 0xC0) == 0x80) length++;
    const std::string ch = coloured.substr(i, length);
    i += length;
    if (ch == "\n") {
      seen += "\n";
      continue;
    }
    // An underlined blank does show its foreground, in the line, so that one keeps it.
    const bool blank = ch == " " && !underline;
    // A bold red A on the default background comes out as "[31,-1b]A". Two captures that reach the
    // same look by different codes therefore compare equal.
    seen += "[" + std::to_string(blank ? 0 : fg) + "," + std::to_string(bg) + (blank || !bold ? "" : "b") +
            (blank || !blink ? "" : "f") + (underline ? "u" : "") + (reverse ? "r" : "") + "]" + ch;
  }
  return seen;
}

// A list longer than the screen scrolled down and back up, key by key: the terminal of
// each type shows what a repaint from nothing shows.
class ScrolledList : public testing::TestWithParam<const char*> {};

TEST_P(ScrolledList, AsARepaintShowsIt) {
  if (!Tmux::Installed()) GTEST_SKIP() << "tmux is not installed";
  {
    const std::string term = GetParam();
    Tmux tmux;
    tmux.Start(80, 25,
               "env LANG=C.UTF-8 TERM=" + term + " QUIVELAN_CAR=" + QUIVELAN_SOURCE_DIR + "/tests/e2e/quick-30.toml " +
                   QUIVELAN_BINARY);
    ASSERT_TRUE(tmux.WaitFor("Read Trouble Codes")) << tmux.Screen();
    tmux.Keys("Enter");
    ASSERT_TRUE(tmux.WaitFor("║P0100")) << tmux.Screen();
    // A few keys at a time, each lot taken before the next: the keyboard holds 15.
    for (const char* key : {"Down", "Up"}) {
      // 27 steps down go in five lots of five and one of two, then 25 up in five lots. The bar
      // ends two rows below its start, on P0102.
      for (int lot = 0; lot < (*key == 'D' ? 27 : 25); lot += 5) {
        std::string before = tmux.Coloured();
        std::string keys;
        for (int k = lot; k < lot + 5 && k < (*key == 'D' ? 27 : 25); k++)
          keys += std::string(k > lot ? " " : "") + key;
        tmux.Keys(keys);
        ASSERT_TRUE(tmux.WaitForChange(before)) << tmux.Screen();
      }
    }
    // Scrolled back until P0102 heads the list, the bar on it.
    ASSERT_TRUE(tmux.WaitFor("║P0102")) << tmux.Screen();
    // The frame character takes three bytes and the code five, hence a length of 8.
    ASSERT_EQ(Line(tmux.Screen(), 2).substr(28, 8), "║P0102") << tmux.Screen();
    const std::string scrolled = tmux.Coloured();
    // Shrinking puts the size notice over the list, and growing back makes the program draw
    // everything anew. The notice is awaited in between, or the two changes of size might pass as
    // none.
    tmux.Run("resize-window -t e2e -x 60 -y 20");
    ASSERT_TRUE(tmux.WaitFor("needs 80x25")) << tmux.Screen();
    tmux.Run("resize-window -t e2e -x 80 -y 25");
    ASSERT_TRUE(tmux.WaitFor("Trouble Codes═")) << tmux.Screen();
    std::string repainted;
    // The title can show before the rest is painted, so the capture is repeated for up to about
    // two seconds until it matches. The comparison after the loop reports the last one if it never
    // does.
    for (int tries = 0; tries < 100 && Seen(repainted) != Seen(scrolled); tries++) {
      if (tries > 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      repainted = tmux.Coloured();
    }
    EXPECT_EQ(Seen(repainted), Seen(scrolled)) << "scrolled:\n" << scrolled << "\nrepainted:\n" << repainted;
    tmux.Keys("Escape");
    ASSERT_TRUE(tmux.WaitFor("Read Trouble Codes")) << tmux.Screen();
    tmux.Keys("Escape");
    ASSERT_TRUE(tmux.WaitFor("run ended")) << tmux.Screen();
    EXPECT_NE(tmux.Screen().find("run ended: 0, tty modes same"), std::string::npos) << tmux.Screen();
  }
}

INSTANTIATE_TEST_SUITE_P(EachType, ScrolledList,
                         testing::Values("tmux-256color", "screen", "xterm-256color", "xterm", "linux"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           // Test names in gtest may hold only letters, digits and underscores, so
                           // "xterm-256color" becomes "xterm_256color".
                           std::string name = info.param;
                           for (char& c : name) c = c == '-' ? '_' : c;
                           return name;
                         });

}  // namespace
