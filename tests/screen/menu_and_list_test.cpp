// The main menu and the code list on the screen, cell by cell, with the whole program
// running against the simulated car.
#include <gtest/gtest.h>

#include "pc/video.h"
#include "support/car_run.h"

namespace {

using testing_support::AttrAt;
using testing_support::AttrRun;
using testing_support::Car;
using testing_support::CarRun;
using testing_support::ScreenText;
namespace key = testing_support::key;

const std::string kTitleBar = "                                Quivelan V0.96                                  ";

// A car whose engine unit has `n` codes, P0101 onward, and no bus init. With none, the
// status still counts one but the code answer is fillers only: an empty list.
devices::Scenario CarWithCodes(int n) {
  if (n == 0) {
    return Car(
        "[car]\nprotocol = \"J1850 VPW\"\n[[fault]]\nrequest = \"03\"\nkind = \"reply\"\n"
        "text = \"43 00 00 00 00 00 00\"\n");
  }
  std::string codes;
  for (int i = 0; i < n; i++) codes += (i ? ", \"P0" : "\"P0") + std::to_string(101 + i) + "\"";
  return Car("[car]\nprotocol = \"J1850 VPW\"\n[[car.unit]]\nname = \"engine\"\nlamp = true\ncodes = [" + codes +
             "]\n");
}

// Runs `check` on the screen at `when` of machine time.
void At(CarRun& run, pc::Time when, std::function<void(pc::Machine&)> check) {
  run.machine->scheduler().At(when, [&run, check] { check(*run.machine); });
}

TEST(MainMenu, TheScreenAtStart) {
  CarRun run({});
  run.KeyAt(pc::Seconds(10), key::kEsc);
  bool checked = false;
  At(run, pc::Seconds(5), [&](pc::Machine& m) {
    checked = true;
    EXPECT_EQ(ScreenText(m, 1, 1, 80), kTitleBar);
    EXPECT_TRUE(AttrRun(m, 1, 1, 80, 0xF0));
    EXPECT_EQ(ScreenText(m, 29, 11, 22), "┌────────Menu────────┐");
    EXPECT_EQ(ScreenText(m, 29, 12, 22), "│Read Trouble Codes  │");
    EXPECT_EQ(ScreenText(m, 29, 13, 22), "│Clear Trouble Codes │");
    EXPECT_EQ(ScreenText(m, 29, 14, 22), "│Quit                │");
    EXPECT_EQ(ScreenText(m, 29, 15, 22), "└────────────────────┘");
    EXPECT_TRUE(AttrRun(m, 30, 12, 20, 0x8F)) << "the bar covers the whole inside";
    EXPECT_TRUE(AttrRun(m, 29, 11, 22, 0xF0));
    EXPECT_TRUE(AttrRun(m, 30, 13, 20, 0xF0));
    EXPECT_EQ(AttrAt(m, 29, 12), 0xF0);
    // The window's last column and row are not drawn on: the blue screen shows there.
    for (int y = 11; y <= 16; y++) EXPECT_EQ(AttrAt(m, 51, y), 0x97) << y;
    EXPECT_TRUE(AttrRun(m, 29, 16, 23, 0x97));
    for (int y = 2; y <= 25; y++) {
      EXPECT_EQ(AttrAt(m, 1, y), 0x97) << y;
      EXPECT_EQ(ScreenText(m, 1, y, 28), std::string(28, ' ')) << y;
    }
    EXPECT_TRUE(m.video().cursor_hidden());
    EXPECT_FALSE(m.video().blink());
  });
  EXPECT_EQ(run.Run(), 0);
  EXPECT_TRUE(checked);
  // Afterwards the start-up lines stand again, with the normal cursor and blinking on.
  EXPECT_EQ(ScreenText(*run.machine, 1, 2, 22), "Quivelan, Version 0.96");
  EXPECT_EQ(ScreenText(*run.machine, 1, 3, 25), "  Elm32x device detected.");
  EXPECT_FALSE(run.machine->video().cursor_hidden());
  EXPECT_TRUE(run.machine->video().blink());
}

TEST(MainMenu, TheBarMovesOneRowAndStopsAtTheEnds) {
  struct Step {
    uint16_t key;
    int row;  // where the bar is afterwards
  } steps[] = {{key::kUp, 12}, {key::kDown, 13}, {key::kEnd, 14}, {key::kDown, 14}, {key::kHome, 13}, {key::kUp, 12}};
  CarRun run({});
  pc::Time t = pc::Seconds(5);
  for (const Step& s : steps) {
    run.KeyAt(t, s.key);
    At(run, t + pc::Milliseconds(500), [row = s.row](pc::Machine& m) {
      for (int y = 12; y <= 14; y++) EXPECT_EQ(AttrAt(m, 30, y), y == row ? 0x8F : 0xF0) << "bar on " << row;
    });
    t += pc::Seconds(1);
  }
  run.KeyAt(t, key::kEsc);
  EXPECT_EQ(run.Run(), 0);
}

TEST(MainMenu, QuitEndsTheProgram) {
  CarRun run({});
  run.KeysEverySecond(pc::Seconds(5), {key::kDown, key::kDown, key::kEnter});
  EXPECT_EQ(run.Run(), 0);
  EXPECT_LT(run.machine->Now(), pc::Seconds(10));
}

TEST(MainMenu, AfterABoxTheMenuIsExactlyAsBefore) {
  CarRun run({}, CarWithCodes(0));
  std::string before, after;
  At(run, pc::Seconds(4), [&](pc::Machine&) { before = testing_support::WholeScreen(*run.machine); });
  run.KeysEverySecond(pc::Seconds(5), {key::kEnter, key::kEnter});
  At(run, pc::Seconds(8), [&](pc::Machine&) { after = testing_support::WholeScreen(*run.machine); });
  run.KeyAt(pc::Seconds(9), key::kEsc);
  EXPECT_EQ(run.Run(), 0);
  EXPECT_FALSE(before.empty());
  EXPECT_EQ(after, before);
}

TEST(CodeList, LayoutByNumberOfCodes) {
  struct Case {
    int codes;
    int top;     // the frame's top row
    int bottom;  // the frame's bottom row
  } cases[] = {{0, 11, 13}, {1, 11, 14}, {2, 10, 14}, {4, 9, 15}, {21, 1, 24}, {30, 1, 24}};
  for (const Case& c : cases) {
    CarRun run({}, CarWithCodes(c.codes));
    run.KeyAt(pc::Seconds(5), key::kEnter);
    At(run, pc::Seconds(8), [&](pc::Machine& m) {
      EXPECT_EQ(ScreenText(m, 29, c.top, 22), "╔════Trouble Codes═══╗") << c.codes;
      EXPECT_EQ(ScreenText(m, 29, c.bottom, 22), "╚════════════════════╝") << c.codes;
      int shown = c.codes < 21 ? c.codes : 21;
      for (int k = 1; k <= shown; k++) {
        EXPECT_EQ(ScreenText(m, 30, c.top + k, 6), "P0" + std::to_string(100 + k) + " ") << c.codes << " " << k;
      }
      int done_row = c.top + shown + 1;
      if (c.codes <= 21) {
        EXPECT_EQ(ScreenText(m, 30, done_row, 5), "Done ") << c.codes;
      }
      // Only the first entry's own text is highlighted.
      int first_len = c.codes == 0 ? 4 : 5;
      EXPECT_TRUE(AttrRun(m, 30, c.top + 1, first_len, 0x8F)) << c.codes;
      EXPECT_EQ(AttrAt(m, 30 + first_len, c.top + 1), 0xB0) << c.codes;
      EXPECT_EQ(AttrAt(m, 29, c.top), 0xB0);
    });
    run.KeyAt(pc::Seconds(9), key::kEsc);
    run.KeyAt(pc::Seconds(10), key::kEsc);
    EXPECT_EQ(run.Run(), 0) << c.codes;
  }
}

TEST(CodeList, MovingOverCodesAndDone) {
  CarRun run({}, CarWithCodes(2));  // frame rows 10 to 14: codes on 11 and 12, Done on 13
  pc::Time t = run.KeysEverySecond(pc::Seconds(5), {key::kEnter, key::kUp});
  At(run, t - pc::Milliseconds(500), [](pc::Machine& m) { EXPECT_EQ(AttrAt(m, 30, 11), 0x8F); });
  t = run.KeysEverySecond(t, {key::kDown, key::kDown});
  At(run, t - pc::Milliseconds(500), [](pc::Machine& m) {
    EXPECT_TRUE(AttrRun(m, 30, 13, 4, 0x8F));
    EXPECT_EQ(AttrAt(m, 34, 13), 0xB0);
    EXPECT_EQ(AttrAt(m, 30, 12), 0xB0);
  });
  t = run.KeysEverySecond(t, {key::kDown, key::kUp});
  At(run, t - pc::Milliseconds(500), [](pc::Machine& m) {
    EXPECT_TRUE(AttrRun(m, 30, 12, 5, 0x8F));
    EXPECT_TRUE(AttrRun(m, 30, 13, 4, 0xB0));
  });
  // Enter on Done closes the list: the menu is back.
  t = run.KeysEverySecond(t, {key::kEnd, key::kEnter});
  At(run, t - pc::Milliseconds(500),
     [](pc::Machine& m) { EXPECT_EQ(ScreenText(m, 29, 11, 22), "┌────────Menu────────┐"); });
  run.KeyAt(t, key::kEsc);
  EXPECT_EQ(run.Run(), 0);
}

TEST(CodeList, ADescriptionOpensOverTheListAndLeavesItAsItWas) {
  CarRun run({}, CarWithCodes(4));
  std::string before, after;
  pc::Time t = run.KeysEverySecond(pc::Seconds(5), {key::kEnter, key::kDown});
  At(run, t, [&](pc::Machine& m) { before = testing_support::WholeScreen(m); });
  t = run.KeysEverySecond(t + pc::Milliseconds(100), {key::kEnter});
  At(run, t, [&](pc::Machine& m) {
    EXPECT_EQ(ScreenText(m, 25, 8, 30), "╔════════════P0102═══════════╗");
    EXPECT_EQ(ScreenText(m, 27, 10, 26), "Mass Air Flow (MAF) sensor");
  });
  t = run.KeysEverySecond(t, {key::kEnter});
  At(run, t, [&](pc::Machine& m) { after = testing_support::WholeScreen(m); });
  run.KeysEverySecond(t + pc::Milliseconds(100), {key::kEsc, key::kEsc});
  EXPECT_EQ(run.Run(), 0);
  EXPECT_EQ(after, before);
}

TEST(CodeList, MoreCodesThanRowsScroll) {
  CarRun run({}, CarWithCodes(30));
  pc::Time t = run.KeysEverySecond(pc::Seconds(5), {key::kEnter});
  // 22 rows down: the list has scrolled by one, code 23 is on the last row.
  for (int i = 0; i < 22; i++) t = run.KeysEverySecond(t, {key::kDown});
  At(run, t - pc::Milliseconds(500), [](pc::Machine& m) {
    EXPECT_EQ(ScreenText(m, 30, 2, 5), "P0102");
    EXPECT_EQ(ScreenText(m, 30, 23, 5), "P0123");
    EXPECT_TRUE(AttrRun(m, 30, 23, 5, 0x8F));
    EXPECT_EQ(AttrAt(m, 30, 22), 0xB0);
  });
  // Down to "Done", which ends the list.
  for (int i = 0; i < 8; i++) t = run.KeysEverySecond(t, {key::kDown});
  At(run, t - pc::Milliseconds(500), [](pc::Machine& m) {
    EXPECT_EQ(ScreenText(m, 30, 23, 5), "Done ");
    EXPECT_TRUE(AttrRun(m, 30, 23, 4, 0x8F));
    EXPECT_EQ(ScreenText(m, 30, 22, 5), "P0130");
  });
  // All the way back up: the first code on the first row again.
  for (int i = 0; i < 30; i++) t = run.KeysEverySecond(t, {key::kUp});
  At(run, t - pc::Milliseconds(500), [](pc::Machine& m) {
    EXPECT_EQ(ScreenText(m, 30, 2, 5), "P0101");
    EXPECT_TRUE(AttrRun(m, 30, 2, 5, 0x8F));
    EXPECT_EQ(ScreenText(m, 30, 23, 5), "P0122");
  });
  run.KeysEverySecond(t, {key::kEsc, key::kEsc});
  EXPECT_EQ(run.Run(), 0);
}

}  // namespace
