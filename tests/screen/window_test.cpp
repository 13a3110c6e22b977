/*
 * Draws framed windows and message boxes on a patterned screen and checks characters, attributes,
 * results and what is put back afterwards. A message box blocks until it gets input, so Show
 * schedules the key presses and two screen snapshots in machine time before calling it. The
 * snapshots come back in an Outcome as text dumps, which DumpRow and DumpAttr take apart by
 * one-based row and column. The screen stack and cursor shapes are initialised before anything is
 * drawn.
 */
#include "screen/window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/events.h"
#include "pc/api.h"
#include "pc/keyboard.h"
#include "screen/adapter.h"
#include "screen/save_stack.h"
#include "support/machine_fixture.h"
#include "support/screen_text.h"

namespace {

using testing_support::AttrAt;
using testing_support::AttrRun;
using testing_support::ScreenText;
using testing_support::WholeScreen;
namespace key = pc::bios_key;

// Rows y0.. of the screen, columns x to x + width - 1.
std::vector<std::string> Picture(pc::Machine& m, int x, int y0, int width, int rows) {
  std::vector<std::string> out;
  for (int y = y0; y < y0 + rows; y++) out.push_back(ScreenText(m, x, y, width));
  return out;
}

class WindowTest : public testing_support::MachineTest {
 protected:
  // The pattern gives untouched cells recognisable contents, so drawing outside a frame or an
  // incomplete restore can be seen.
  explicit WindowTest(pc::MachineConfig c = {}) : MachineTest(std::move(c)) {
    InitScreenStack();
    InitCursorShapes();
    testing_support::FillScreenWithPattern(machine_);
  }
};

TEST_F(WindowTest, FramedWindows) {
  // A frame covers W = x2 - x1 columns and H = y2 - y1 rows, one less each way than the window
  // opened for it. The title starts at frame column W div 2 - length div 2 + 1. For "Trouble
  // Codes", 22 div 2 - 13 div 2 + 1 = 6, which leaves four border characters after the corner.
  struct Case {
    const char* what;
    const FrameChars* frame;
    int x1, y1, x2, y2;
    const char* title;
    std::vector<std::string> want;  // the frame's rows, W columns each
  } cases[] = {
      {"the main menu",
       &SingleFrame,
       29,
       11,
       51,
       16,
       "Menu",
       {"┌────────Menu────────┐", "│                    │", "│                    │", "│                    │",
        "└────────────────────┘"}},
      {"four border characters left of the title, three right",
       &DoubleFrame,
       29,
       11,
       51,
       14,
       "Trouble Codes",
       {"╔════Trouble Codes═══╗", "║                    ║", "╚════════════════════╝"}},
      {"a title too long keeps its first W - 2 characters",
       &SingleFrame,
       29,
       11,
       51,
       13,
       "A title far too long for this frame",
       {"┌A title far too long┐", "└────────────────────┘"}},
      {"odd width, empty title", &DoubleFrame, 5, 2, 12, 5, "", {"╔═════╗", "║     ║", "╚═════╝"}},
      {"odd width", &SingleFrame, 5, 2, 12, 4, "ab", {"┌─ab──┐", "└─────┘"}},
  };
  for (const Case& c : cases) {
    testing_support::FillScreenWithPattern(machine_);
    // These samples must be taken before drawing, since they are the reference for the column and
    // row the frame leaves alone.
    const std::string right_column = ScreenText(machine_, c.x2, c.y1, 1);
    const std::string bottom_row = ScreenText(machine_, c.x1, c.y2, c.x2 - c.x1 + 1);
    const int w = c.x2 - c.x1, h = c.y2 - c.y1;
    DrawFramedWindow(*c.frame, static_cast<int16_t>(c.x1), static_cast<int16_t>(c.y1), static_cast<int16_t>(c.x2),
                     static_cast<int16_t>(c.y2), c.title, 0, 15);
    EXPECT_EQ(Picture(machine_, c.x1, c.y1, w, h), c.want) << c.what;
    // Foreground 0 on background 15 gives 15 * 16 + 0 = 0xF0.
    for (int y = c.y1; y < c.y2; y++) EXPECT_TRUE(AttrRun(machine_, c.x1, y, w, 0xF0)) << c.what << " row " << y;
    EXPECT_EQ(ScreenText(machine_, c.x2, c.y1, 1), right_column) << c.what << ": the last column is not drawn on";
    EXPECT_EQ(ScreenText(machine_, c.x1, c.y2, w + 1), bottom_row) << c.what << ": nor the last row";
    EXPECT_EQ(pc::TextAttr(), 0xF0) << c.what;
    uint8_t l, t, r, b;
    pc::GetWindow(l, t, r, b);
    EXPECT_EQ(l, c.x1 - 1) << c.what << ": the window stays open";
    // GetWindow is zero-based, so y2 - 1 means the open window includes row y2, although the frame
    // ends one row above it.
    EXPECT_EQ(b, c.y2 - 1) << c.what;
    RestoreWindow();
  }
  EXPECT_EQ(SavedScreenTop, nullptr);
}

TEST_F(WindowTest, CoordinatesReachTheWindowAsBytes) {
  // Just the low byte counts: 256 + 29 = 285 becomes column 29.
  DrawFramedWindow(SingleFrame, 256 + 29, 256 + 11, 256 + 51, 256 + 16, "Menu", 0, 15);
  EXPECT_EQ(ScreenText(machine_, 29, 11, 22), "┌────────Menu────────┐");
  RestoreWindow();
}

// A message box on a screen that shows whether it is put back, with the keys typed
// while it waits; what the box showed while waiting and just before closing.
class MessageBoxTest : public WindowTest {
 protected:
  using WindowTest::WindowTest;

  struct Outcome {
    // No button or default in these tests yields -1, so it cannot pass for a real answer.
    int16_t result = -1;
    std::string waiting;  // the whole screen while the box waits for a key
    std::string pressed;  // and once the button went down, before the box closed
    bool restored = false;
  };

  // Runs box() with its input arranged beforehand. The call does not return until the box closes,
  // but machine time advances while it waits, and that is when the scheduled callbacks run. They
  // capture o and keys by reference, so both events have to fire before Show returns; starting
  // just after a tick ensures that.
  template <typename F>
  Outcome Show(const std::vector<uint16_t>& keys, F&& box) {
    // Just after a timer tick, so that the box's wait for the next one comes after both
    // snapshots.
    uint32_t tick = machine_.BiosTicks();
    while (machine_.BiosTicks() == tick) machine_.RunUntil(machine_.Now() + pc::Milliseconds(1));
    Outcome o;
    pc::Time t = machine_.Now();
    // The snapshot precedes the keys, so it shows the box with its default choice still unchanged.
    machine_.scheduler().At(t + pc::Milliseconds(1), [&] {
      o.waiting = WholeScreen(machine_);
      for (uint16_t k : keys) machine_.PushKey(k);
    });
    // By now the keys have been handled and the button is drawn pressed, but the box is still
    // waiting for the next tick and has not closed.
    machine_.scheduler().At(t + pc::Milliseconds(2), [&] { o.pressed = WholeScreen(machine_); });
    const std::string before = WholeScreen(machine_);
    o.result = box();
    // The flag lets callers report the failing case by name, while the comparison after it prints
    // both dumps.
    o.restored = WholeScreen(machine_) == before;
    EXPECT_EQ(WholeScreen(machine_), before);
    return o;
  }

  Outcome Confirm(int16_t default_button, const std::vector<uint16_t>& keys) {
    return Show(keys, [&] {
      // With x1 = 25 and x2 = 55 the frame fills columns 25 to 54. No height is passed: one text
      // line makes 8 rows, 8 to 15. Colours 0 on 11 give attribute 0xB0.
      return ScreenMessageBox(25, 8, 55, 0, 11, "Clear Codes", "Are you sure?", true, " Yes ", " No ", default_button);
    });
  }

  // Dump text of one cell's attribute, from a whole-screen dump.
  static uint8_t DumpAttr(const std::string& dump, int x, int y) {
    // Skips 25 + y lines: the 25 text rows, one line between the two halves, and y - 1 attribute
    // rows. An attribute is two hex digits, so column 34 starts at offset 66 of its line.
    size_t line = 0, pos = 0;
    while (line < static_cast<size_t>(25 + y)) {
      pos = dump.find('\n', pos) + 1;
      line++;
    }
    return static_cast<uint8_t>(std::stoi(dump.substr(pos + (x - 1) * 2, 2), nullptr, 16));
  }
  static std::string DumpRow(const std::string& dump, int y, int x, int width) {
    size_t pos = 0;
    for (int i = 1; i < y; i++) pos = dump.find('\n', pos) + 1;
    std::u32string row;
    // Frame and shadow characters take several bytes in UTF-8. Decoding the row first makes one
    // element equal one screen column, so x and width can index it directly.
    pc::DecodeUtf8(dump.substr(pos, dump.find('\n', pos) - pos), &row);
    std::string out;
    for (char32_t c : row.substr(x - 1, width)) pc::AppendUtf8(out, c);
    return out;
  }
};

TEST_F(MessageBoxTest, TheConfirmationBox) {
  Outcome o = Confirm(2, {key::kEnter});
  const std::vector<std::string> want = {
      "╔═════════Clear Codes════════╗",  // row 8
      "║                            ║",  //
      "║ Are you sure?              ║",  // text from column 3
      "║                            ║",  //
      "║                            ║",  //
      "║         Yes ▄  No ▄        ║",  // buttons at frame columns 10 and 17
      "║         ▀▀▀▀▀  ▀▀▀▀        ║",  // their shadows, one column in
      "╚════════════════════════════╝",  // row 15
  };
  for (int i = 0; i < 8; i++) EXPECT_EQ(DumpRow(o.waiting, 8 + i, 25, 30), want[i]) << "row " << 8 + i;
  // Column 55 and row 16 keep what the screen showed.
  const std::string pattern = DumpRow(o.pressed, 16, 1, 80);
  EXPECT_EQ(DumpRow(o.waiting, 16, 1, 80), pattern);
  // The box has closed by now, so the live screen shows the original pattern and can serve as the
  // reference.
  EXPECT_EQ(DumpRow(o.waiting, 8, 55, 1), ScreenText(machine_, 55, 8, 1));
  for (int x = 25; x <= 54; x++) {
    // Columns 34 to 45 of the button row are left out: Yes at 34-38, its shadow at 39, a gap at
    // 40, No at 41-44 and its shadow at 45.
    if (x < 34 || x > 45) EXPECT_EQ(DumpAttr(o.waiting, x, 13), 0xB0) << x;
    EXPECT_EQ(DumpAttr(o.waiting, x, 10), 0xB0) << x;
  }
  for (int x = 34; x <= 38; x++) EXPECT_EQ(DumpAttr(o.waiting, x, 13), 0x78) << "Yes, not chosen, col " << x;
  for (int x = 41; x <= 44; x++) EXPECT_EQ(DumpAttr(o.waiting, x, 13), 0xF1) << "No, the default, col " << x;
  EXPECT_EQ(DumpAttr(o.waiting, 39, 13), 0xB0) << "shadow: black on the box's background";
  EXPECT_EQ(o.result, 2);
}

TEST_F(MessageBoxTest, TwoButtons) {
  // Enter returns the chosen button and Esc the default, even after an arrow key has moved the
  // choice. The picture follows the choice instead: Left then Esc with default 2 returns 2 but
  // shows button 1 pressed. Defaults 0 and 3 match no button, so neither is highlighted; without
  // an arrow key that number is returned and button 1 is shown pressed.
  struct Case {
    const char* what;
    int16_t default_button;
    std::vector<uint16_t> keys;
    int16_t result;
    int pressed;  // the button shown pressed: 1 or 2
  } cases[] = {
      {"Enter takes the default", 2, {key::kEnter}, 2, 2},
      {"Left, Enter", 2, {key::kLeft, key::kEnter}, 1, 1},
      {"Esc gives the default", 2, {key::kEsc}, 2, 2},
      {"Esc gives the default whatever is chosen", 2, {key::kLeft, key::kEsc}, 2, 1},
      {"Right from 1", 1, {key::kRight, key::kEnter}, 2, 2},
      {"Right, Left", 1, {key::kRight, key::kLeft, key::kEnter}, 1, 1},
      {"other keys are ignored", 1, {pc::BiosKeyForChar('y'), key::kUp, key::kHome, key::kEnter}, 1, 1},
      {"default 0: Enter gives 0", 0, {key::kEnter}, 0, 1},
      {"default 3: Esc gives 3", 3, {key::kEsc}, 3, 1},
      {"default 3: Right, Enter", 3, {key::kRight, key::kEnter}, 2, 2},
      {"default 3: Left, Esc", 3, {key::kLeft, key::kEsc}, 3, 1},
  };
  for (const Case& c : cases) {
    Outcome o = Confirm(c.default_button, c.keys);
    EXPECT_EQ(o.result, c.result) << c.what;
    EXPECT_TRUE(o.restored) << c.what;
    // Waiting: the default highlighted, or neither.
    EXPECT_EQ(DumpAttr(o.waiting, 34, 13), c.default_button == 1 ? 0xF1 : 0x78) << c.what;
    EXPECT_EQ(DumpAttr(o.waiting, 41, 13), c.default_button == 2 ? 0xF1 : 0x78) << c.what;
    // Pressed: moved one column right over its right shadow, its shadows gone.
    const int b = c.pressed == 1 ? 34 : 41;
    const std::string caption = c.pressed == 1 ? " Yes " : " No ";
    const int len = static_cast<int>(caption.size());
    // For Yes, column 34 turns blank and the caption moves to 35-39, covering the right shadow
    // that stood at 39.
    EXPECT_EQ(DumpRow(o.pressed, 13, b, len + 1), " " + caption) << c.what;
    EXPECT_EQ(DumpAttr(o.pressed, b, 13), 0xB0) << c.what;
    for (int x = b + 1; x <= b + len; x++) EXPECT_EQ(DumpAttr(o.pressed, x, 13), 0xF1) << c.what << " col " << x;
    EXPECT_EQ(DumpRow(o.pressed, 14, b + 1, len), std::string(len, ' ')) << c.what;
    // The other button still stands up, with its shadows.
    const int other = c.pressed == 1 ? 41 : 34;
    const int other_len = c.pressed == 1 ? 4 : 5;
    EXPECT_EQ(DumpRow(o.pressed, 13, other + other_len, 1), "▄") << c.what;
    EXPECT_EQ(DumpRow(o.pressed, 14, other + 1, 1), "▀") << c.what;
  }
}

TEST_F(MessageBoxTest, SeveralInputsInOnePoll) {
  // Within one poll, a direction is applied before select, right wins over left, and cancel wins
  // over select. In the first case left has chosen button 1, yet cancel still returns the default
  // 2. A direction that stays held leaves the choice at the end button, so a later Enter or Esc
  // acts as usual.
  struct Case {
    const char* what;
    int16_t default_button;
    bool left, right, select, cancel;
    uint16_t key;
    int16_t result;
  } cases[] = {
      {"cancel beats select", 2, true, false, true, true, 0, 2},
      {"select after left", 2, true, false, true, false, 0, 1},
      {"right beats left", 1, true, true, true, false, 0, 2},
      {"held left, then Enter", 2, true, false, false, false, key::kEnter, 1},
      {"held right, Esc", 1, false, true, false, false, key::kEsc, 1},
  };
  for (const Case& c : cases) {
    // The controller's state as one poll left it; no poll of the controller changes it.
    JoystickPresent = false;
    ControllerState = {};
    ControllerState.Left = c.left;
    ControllerState.Right = c.right;
    InputSelect = c.select;
    InputCancel = c.cancel;
    std::vector<uint16_t> keys;
    // Key 0 means the case types nothing and the controller flags alone close the box.
    if (c.key) keys.push_back(c.key);
    Outcome o = Confirm(c.default_button, keys);
    EXPECT_EQ(o.result, c.result) << c.what;
    EXPECT_TRUE(o.restored) << c.what;
  }
  // These variables live outside the fixture object, so a direction or button left set could reach
  // a later test.
  ControllerState = {};
  InputSelect = InputCancel = 0;
}

TEST_F(MessageBoxTest, OneButton) {
  struct Case {
    const char* what;
    std::vector<uint16_t> keys;
  } cases[] = {
      {"Enter", {key::kEnter}},
      {"Esc", {key::kEsc}},
      {"other keys first", {key::kLeft, key::kRight, pc::BiosKeyForChar('n'), key::kEnter}},
  };
  for (const Case& c : cases) {
    Outcome o = Show(c.keys, [] {
      return ScreenMessageBox(25, 7, 55, 0, 11, "Error", "No response from the vehicle.", false, " Continue ", " ", 0);
    });
    EXPECT_EQ(o.result, 0) << c.what;
    // Two text lines: H = 52 div 24 + 7 = 9. " Continue " centred at frame column
    // 15 - 5 + 1 = 11, screen column 35, on frame row H - 2 (screen row 13).
    EXPECT_EQ(DumpRow(o.waiting, 13, 35, 11), " Continue ▄") << c.what;
    EXPECT_EQ(DumpAttr(o.waiting, 35, 13), 0xF1) << c.what;
    EXPECT_EQ(DumpRow(o.waiting, 14, 36, 10), "▀▀▀▀▀▀▀▀▀▀") << c.what;
    EXPECT_EQ(DumpRow(o.waiting, 15, 25, 1), "╚") << c.what;
    EXPECT_EQ(DumpRow(o.pressed, 13, 35, 11), "  Continue ") << c.what;
    EXPECT_EQ(DumpRow(o.pressed, 14, 36, 10), std::string(10, ' ')) << c.what;
    // Text wraps at 26 columns between words. "No response from the " takes 21, and the 8
    // characters of "vehicle." would end at 29, so the word moves to the next row.
    EXPECT_EQ(DumpRow(o.waiting, 9, 27, 26), "No response from the      ") << c.what;
    EXPECT_EQ(DumpRow(o.waiting, 10, 27, 26), "vehicle.                  ") << c.what;
  }
}

TEST_F(MessageBoxTest, HeightFollowsTheText) {
  std::string line26 = "abcdefghijklmnopqrstuvwxy ";  // one full line, no word crosses its end
  std::string nine, full;
  for (int i = 0; i < 9; i++) nine += line26;
  while (full.size() < 255) full += line26;
  // A Str255 holds at most 255 characters: nine full lines of 26 make 234, leaving 21 letters, a
  // to u, for the tenth row.
  full.resize(255);
  struct Case {
    const char* what;
    std::string text;
    int lines;  // text rows the box shows
  } cases[] = {
      {"empty", "", 0},
      {"one line", "Are you sure?", 1},
      {"three short lines", "a\rb\rc", 3},
      {"nine full lines", nine, 9},
      {"255 characters", full, 10},
  };
  for (const Case& c : cases) {
    // The seven extra rows are the top border, a blank row, two blank rows after the text, the
    // button, its shadow and the bottom border. Ten text lines give 17 rows, 5 to 21, which still
    // fits the screen.
    const int y1 = 5, h = c.lines + 7;
    Outcome o = Show({key::kEnter}, [&] {
      return ScreenMessageBox(25, static_cast<uint8_t>(y1), 55, 0, 11, "", Str255(c.text), false, " Continue ", "", 0);
    });
    EXPECT_EQ(DumpRow(o.waiting, y1 + h - 1, 25, 30), "╚════════════════════════════╝") << c.what;
    EXPECT_EQ(DumpRow(o.waiting, y1 + h - 3, 35, 11), " Continue ▄") << c.what;
    EXPECT_EQ(DumpRow(o.waiting, y1 + 1, 26, 28), std::string(28, ' ')) << c.what << ": row 2 blank";
    for (int r = 0; r < c.lines; r++) {
      std::string row = DumpRow(o.waiting, y1 + 2 + r, 27, 26);
      EXPECT_NE(row, std::string(26, ' ')) << c.what << ": text row " << r + 1;
    }
    if (c.lines == 10) EXPECT_EQ(DumpRow(o.waiting, y1 + 11, 27, 26), "abcdefghijklmnopqrstu     ") << c.what;
    if (c.lines == 3) EXPECT_EQ(DumpRow(o.waiting, y1 + 4, 27, 2), "c ") << c.what;
    for (int r = c.lines; r < c.lines + 2; r++) {
      EXPECT_EQ(DumpRow(o.waiting, y1 + 2 + r, 26, 28), std::string(28, ' ')) << c.what << ": blank after the text";
    }
    EXPECT_TRUE(o.restored) << c.what;
  }
}

TEST_F(MessageBoxTest, TheStackIsAsBefore) {
  OpenWindow(1, 1, 80, 25);
  // With an outer entry already on the stack, getting the same pointer back shows that the box
  // popped its own entry and nothing beneath it.
  SavedScreen* top = SavedScreenTop;
  Confirm(2, {key::kEsc});
  EXPECT_EQ(SavedScreenTop, top);
  RestoreWindow();
}

class MonoMessageBoxTest : public MessageBoxTest {
 protected:
  MonoMessageBoxTest() : MessageBoxTest(testing_support::WithAdapter(pc::Adapter::kMda)) {}
};

TEST_F(MonoMessageBoxTest, ButtonColoursExchanged) {
  Outcome o = Confirm(2, {key::kEnter});
  EXPECT_EQ(DumpAttr(o.waiting, 34, 13), 0xF1) << "not chosen";
  EXPECT_EQ(DumpAttr(o.waiting, 41, 13), 0x78) << "chosen";
  // Column 42, not 41, because the pressed caption has moved one to the right; it keeps the chosen
  // colour 0x78.
  EXPECT_EQ(DumpAttr(o.pressed, 42, 13), 0x78);
  EXPECT_EQ(o.result, 2);
}

}  // namespace
