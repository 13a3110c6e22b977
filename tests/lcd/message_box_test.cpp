/*
 * Runs LcdMessageBox on a simulated machine with a 20 by 4 character display on its serial port,
 * and checks the rows shown, the bytes sent, the result and the closing time. A test queues its
 * keys with Press, then Box runs the program while the scheduler pushes those keys and records the
 * display between them. Only after Box returns are the recorded looks complete and ready to
 * compare with rows built by the helpers. Steps count from start_, so a test with several boxes
 * calls NextBox before each Press.
 */
#include "lcd/message_box.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "base/settings.h"
#include "devices/lcd_display.h"
#include "input/events.h"
#include "lcd/lcd.h"
#include "pc/keyboard.h"
#include "serial/serial.h"
#include "support/machine_fixture.h"

namespace {

using testing_support::MachineTest;

using pc::bios_key::kDown;
using pc::bios_key::kEnd;
using pc::bios_key::kEnter;
using pc::bios_key::kEsc;
using pc::bios_key::kHome;
using pc::bios_key::kLeft;
using pc::bios_key::kRight;
using pc::bios_key::kUp;
constexpr pc::Time kTick = pc::Microseconds(54925);

// The display, and when each byte reached it.
class TimedDisplay : public pc::SerialDevice {
 public:
  TimedDisplay(pc::Machine& machine, devices::LcdDisplay& lcd) : machine_(machine), lcd_(lcd) {}
  void ReceiveFromPc(uint8_t byte, const pc::LineSettings& line) override {
    // One time is stored per received byte, so an offset into the display's log also serves as an
    // index into times. Bytes given straight to the display, as NextBox does, get no entry here.
    times.push_back(machine_.EventTime());
    lcd_.ReceiveFromPc(byte, line);
  }
  std::vector<pc::Time> times;

 private:
  pc::Machine& machine_;
  devices::LcdDisplay& lcd_;
};

using Rows = std::vector<std::string>;

std::string Blank(int n = 20) { return std::string(n, ' '); }
const std::string kMark(1, '\x01');
// Built by count, because a literal "\x00" would convert to an empty string.
const std::string kLeftMark(1, '\x00');

// Line k of a test text: one 17-character word and a blank, so it wraps as it stands.
std::string Word(int k) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "line%02d", k);
  std::string w = buf;
  // Pads with dots to the full width: "line01" is 6 characters and gets 11 dots.
  w.resize(17, '.');
  return w;
}
std::string LinesText(int n) {
  std::string s;
  for (int k = 1; k <= n; k++) s += Word(k) + " ";
  return s;
}
// 1 blank, 17 characters and 2 blanks fill the 20 columns; column 1 is where the mark goes while
// scrolling.
std::string TextRow(int line) { return " " + Word(line) + "  "; }

// Rows 1 to 4 show lines first to first + 3, the mark on one of them.
Rows Scrolling(int first, int mark_row) {
  Rows rows;
  for (int r = 1; r <= 4; r++) rows.push_back((r == mark_row ? kMark : " ") + Word(first + r - 1) + "  ");
  return rows;
}

// Row 4 with the buttons: one button's marks, or two buttons' marks in order.
std::string OneButton(const std::string& left, const std::string& right) {
  // The marks fall in columns 4 and 15, around the 10 characters of the caption: 3 + 1 + 10 + 1 +
  // 5 = 20.
  return "   " + left + " Continue " + right + "     ";
}
std::string TwoButtons(const std::string& l1, const std::string& r1, const std::string& l2, const std::string& r2) {
  // The marks fall in columns 3 and 9 for Yes and 13 and 18 for No, the columns the byte tests
  // below expect.
  return "  " + l1 + " Yes " + r1 + "   " + l2 + " No " + r2 + "  ";
}
// These constants are built from kMark and kLeftMark at start-up, so they must stay below them in
// this file.
const std::string kContinue = OneButton(kLeftMark, kMark);
const std::string kContinueChosen = OneButton(" ", " ");
const std::string kNoHighlighted = TwoButtons("<", ">", kLeftMark, kMark);
const std::string kYesHighlighted = TwoButtons(kLeftMark, kMark, "<", ">");

// The last page: three rows of text from line `first` (up to line `last`), the buttons.
Rows LastPage(int first, int last, const std::string& buttons) {
  Rows rows;
  for (int line = first; line < first + 3; line++) rows.push_back(line <= last ? TextRow(line) : Blank());
  rows.push_back(buttons);
  return rows;
}

class LcdBoxTest : public MachineTest {
 protected:
  // A step is a little over seven timer ticks, which leaves the box time to take a key and send
  // its changes before the next look.
  static constexpr pc::Time kStep = pc::Milliseconds(400);

  LcdBoxTest() {
    LcdPort = 1;
    // The display is plugged in before the port opens, and start_ is read last, so the steps do
    // not include the setup.
    machine_.uart(1).Plug(&timed_);
    SerialOpen(1, kBaud19200, kParityNone, kDataBits8, kStopBits1, kFlowNone);
    start_ = machine_.Now();
  }
  ~LcdBoxTest() override { SerialClose(1); }

  pc::Time StepTime(int step) const { return start_ + pc::Time{kStep.ns * step}; }
  void At(int step, std::function<void()> action) { machine_.scheduler().At(StepTime(step), std::move(action)); }

  // Key i of `keys` is pressed at step i + 1 (0: none). What the display shows is looked at
  // before the first key and after each, just before the next.
  void Press(const std::vector<uint16_t>& keys) {
    for (size_t i = 0; i < keys.size(); i++) {
      uint16_t key = keys[i];
      if (key != 0) At(static_cast<int>(i) + 1, [this, key] { machine_.PushKey(key); });
    }
    // There is one look more than there are keys. With two keys, pressed at 400 and 800 ms, the
    // looks are at 380, 780 and 1180 ms, so shots_[i] shows the result of the i-th key, counted
    // from 1, and shots_[0] the box as opened.
    for (size_t i = 0; i <= keys.size(); i++) {
      last_look_ = StepTime(static_cast<int>(i) + 1) - pc::Milliseconds(20);
      machine_.scheduler().At(last_look_, [this] {
        shots_.push_back(lcd_.Rows());
        // The log's length at this look, from which BytesOfStep cuts out the bytes of one step.
        marks_.push_back(lcd_.log().size());
      });
    }
  }

  int16_t Box(const Str255& text, bool two_buttons = false, int16_t default_button = 0) {
    // A box that never closes ends the run instead of the test.
    auto watchdog = machine_.scheduler().At(start_ + pc::Seconds(120), [this] { machine_.Halt(99); });
    int16_t result = -1;
    EXPECT_TRUE(RunProgram([&] {
      result = two_buttons ? LcdMessageBox(text, true, " Yes ", " No ", default_button)
                           : LcdMessageBox(text, false, " Continue ", "", 0);
    }));
    closed_at_ = machine_.Now();
    // Left in place, the watchdog would still halt the machine during a later box of the same
    // test.
    machine_.scheduler().Cancel(watchdog);
    // The box may close before the last look is due, and its last bytes may still be on the line.
    // Running on lets both happen before the test compares anything.
    machine_.RunUntil(std::max(last_look_, closed_at_ + pc::Milliseconds(50)));
    return result;
  }

  // Another box on the same display, cleared, with its own steps from now on.
  void NextBox() {
    // Sends the display the same two-byte clear command the box itself sends first, but without
    // the serial line.
    lcd_.Take(254);
    lcd_.Take('X');
    shots_.clear();
    marks_.clear();
    start_ = machine_.Now();
  }

  // The bytes sent between look i - 1 and look i.
  std::string BytesOfStep(size_t i) const { return lcd_.log().substr(marks_[i - 1], marks_[i] - marks_[i - 1]); }

  devices::LcdDisplay lcd_;
  TimedDisplay timed_{machine_, lcd_};
  pc::Time start_;
  pc::Time closed_at_;
  pc::Time last_look_;
  std::vector<Rows> shots_;
  std::vector<size_t> marks_;
};

TEST_F(LcdBoxTest, AnEmptyTextClearsTheDisplayAndShowsTheButtonAlone) {
  Press({kEnter});
  EXPECT_EQ(Box(""), 0);
  // FE 'X' clears, and FE 'G' column row moves the cursor. The three text rows get only a blank in
  // column 1, where a mark could stand. The explicit length 16 keeps the zero byte of the left
  // mark, which would otherwise end the literal.
  const std::string drawn = std::string("\xFEX", 2) + "\xFEG\x01\x01 " + "\xFEG\x01\x02 " + "\xFEG\x01\x03 " +
                            std::string("\xFEG\x04\x04\x00 Continue \x01", 16);
  const std::string chosen = "\xFEG\x04\x04  Continue  ";
  EXPECT_EQ(lcd_.log(), drawn + chosen);
  EXPECT_EQ(shots_[0], (Rows{Blank(), Blank(), Blank(), kContinue}));
  EXPECT_EQ(lcd_.Rows(), (Rows{Blank(), Blank(), Blank(), kContinueChosen}));
}

TEST_F(LcdBoxTest, AShortTextIsShownAtOnceWithoutAMark) {
  for (int lines = 1; lines <= 3; lines++) {
    SCOPED_TRACE(lines);
    NextBox();
    Press({kDown, kEnter});
    EXPECT_EQ(Box(Str255(LinesText(lines))), 0);
    EXPECT_EQ(shots_[0], LastPage(1, lines, kContinue));
    EXPECT_EQ(BytesOfStep(1), "");  // Down has nothing to move
    EXPECT_EQ(lcd_.Rows(), LastPage(1, lines, kContinueChosen));
    // Down at step 1 must not close the box; only Enter at step 2 does.
    EXPECT_GE(closed_at_, StepTime(2));
  }
}

TEST_F(LcdBoxTest, FourLinesScrollWithTheMarkThenShowTheLastPage) {
  Press({kDown, kDown, kDown, kDown, kEnter});
  EXPECT_EQ(Box(Str255(LinesText(4))), 0);
  ASSERT_EQ(shots_.size(), 6u);
  EXPECT_EQ(shots_[0], Scrolling(1, 1));
  EXPECT_EQ(shots_[1], Scrolling(1, 2));
  // The old mark is blanked and the new one drawn, 10 bytes in all, without sending the text
  // again.
  EXPECT_EQ(BytesOfStep(1), "\xFEG\x01\x01 \xFEG\x01\x02\x01");  // two cells patched
  EXPECT_EQ(shots_[2], Scrolling(1, 3));
  EXPECT_EQ(shots_[3], Scrolling(1, 4));
  EXPECT_EQ(shots_[4], LastPage(2, 4, kContinue));
  EXPECT_EQ(shots_[5], LastPage(2, 4, kContinueChosen));
}

TEST_F(LcdBoxTest, SixLinesScrollOnAndBackALineAtATime) {
  Press({kUp, kDown, kDown, kDown, kDown, kEnd, kDown,  // to the last page
         kUp, kUp, kHome, kUp, kUp, kUp, kUp, kEsc});
  EXPECT_EQ(Box(Str255(LinesText(6))), 0);
  ASSERT_EQ(shots_.size(), 16u);
  const Rows expected[] = {
      Scrolling(1, 1),                                                               // opened
      Scrolling(1, 1),                                                               // Up on line 1: nothing
      Scrolling(1, 2),           Scrolling(1, 3), Scrolling(1, 4), Scrolling(2, 4),  // Down on row 4 scrolls
      Scrolling(3, 4),                                                               // End is Down
      LastPage(4, 6, kContinue),                                                     // Down on the last line
      Scrolling(3, 4),                                                               // Up goes back to scrolling
      Scrolling(3, 3),           Scrolling(3, 2),                                    // Home is Up
      Scrolling(3, 1),           Scrolling(2, 1),                                    // Up on row 1 scrolls back
      Scrolling(1, 1),           Scrolling(1, 1),                                    // and stops at line 1
      Scrolling(1, 1),                                                               // Esc closes as it stands
  };
  for (size_t i = 0; i < shots_.size(); i++) EXPECT_EQ(shots_[i], expected[i]) << "after key " << i;
  EXPECT_EQ(BytesOfStep(1), "");
  EXPECT_EQ(BytesOfStep(14), "");
  EXPECT_EQ(BytesOfStep(15), "");
}

TEST_F(LcdBoxTest, AFullTextShowsFourteenLinesAndNeverItsLastThreeCharacters) {
  std::vector<uint16_t> keys(14, kDown);
  keys.push_back(kEnter);
  Press(keys);
  // 14 lines of 18 characters make 252, and "XYZ" fills the string to its limit of 255.
  Str255 text(LinesText(14) + "XYZ");
  ASSERT_EQ(text.Length(), 255);
  EXPECT_EQ(Box(text), 0);
  ASSERT_EQ(shots_.size(), 16u);
  EXPECT_EQ(shots_[3], Scrolling(1, 4));
  EXPECT_EQ(shots_[13], Scrolling(11, 4));
  EXPECT_EQ(shots_[14], LastPage(12, 14, kContinue));
  EXPECT_EQ(lcd_.log().find("XYZ"), std::string::npos);
}

TEST_F(LcdBoxTest, ALongTextClosesInTheTurnThatTakesSelectOrCancel) {
  struct Case {
    uint16_t key;
    bool two;
    int16_t expected;
  };
  for (const Case& c : {Case{kEnter, false, 0}, Case{kEsc, false, 0}, Case{kEnter, true, 2}, Case{kEsc, true, 2}}) {
    SCOPED_TRACE(testing::Message() << std::hex << c.key << " two buttons " << c.two);
    NextBox();
    Press({kDown, c.key});
    // The buttons have not been shown yet, so both keys give the default, 2, or 0 with a single
    // button.
    EXPECT_EQ(Box(Str255(LinesText(5)), c.two, 2), c.expected);
    EXPECT_EQ(lcd_.Rows(), Scrolling(1, 2));
    EXPECT_LT(closed_at_, StepTime(2) + kTick + kTick);
  }
}

struct ButtonCase {
  const char* name;
  std::vector<uint16_t> keys;
  int16_t default_button;
  int16_t result;
  // Row 4 after closing: Enter blanks the marks of the chosen button, while Esc returns the
  // default and leaves the row as it was, even when the other button is highlighted.
  std::string row4;
};

TEST_F(LcdBoxTest, TwoButtons) {
  const ButtonCase cases[] = {
      {"Enter takes the default", {kEnter}, 2, 2, TwoButtons("<", ">", " ", " ")},
      {"Esc gives the default and leaves the row", {kEsc}, 2, 2, kNoHighlighted},
      {"Left, Enter", {kLeft, kEnter}, 2, 1, TwoButtons(" ", " ", "<", ">")},
      {"Left, Esc", {kLeft, kEsc}, 2, 2, kYesHighlighted},
      {"Left, Right, Enter", {kLeft, kRight, kEnter}, 2, 2, TwoButtons("<", ">", " ", " ")},
      {"Right, Left, Left, Enter", {kRight, kLeft, kLeft, kEnter}, 2, 1, TwoButtons(" ", " ", "<", ">")},
      {"Up and Down stay on the page", {kUp, kDown, kEnter}, 2, 2, TwoButtons("<", ">", " ", " ")},
      {"default 1: Enter", {kEnter}, 1, 1, TwoButtons(" ", " ", "<", ">")},
      {"default 1: Right, Esc", {kRight, kEsc}, 1, 1, kNoHighlighted},
  };
  for (const ButtonCase& c : cases) {
    SCOPED_TRACE(c.name);
    NextBox();
    Press(c.keys);
    EXPECT_EQ(Box("Are you sure?", true, c.default_button), c.result);
    const std::string question = " Are you sure?" + Blank(6);
    EXPECT_EQ(shots_[0], (Rows{question, Blank(), Blank(), c.default_button == 1 ? kYesHighlighted : kNoHighlighted}));
    EXPECT_EQ(lcd_.Rows(), (Rows{question, Blank(), Blank(), c.row4}));
  }
}

TEST_F(LcdBoxTest, LeftAndRightRewriteTheFourMarks) {
  Press({kLeft, kRight, kEnter});
  EXPECT_EQ(Box("Are you sure?", true, 2), 2);
  // Four patches of five bytes, each a cursor move and one mark. The length 20 is given because
  // the string contains a zero byte.
  EXPECT_EQ(BytesOfStep(1), std::string("\xFEG\x03\x04\x00\xFEG\x09\x04\x01\xFEG\x0D\x04<\xFEG\x12\x04>", 20));
  EXPECT_EQ(shots_[1][3], kYesHighlighted);
  EXPECT_EQ(BytesOfStep(2), std::string("\xFEG\x03\x04<\xFEG\x09\x04>\xFEG\x0D\x04\x00\xFEG\x12\x04\x01", 20));
  EXPECT_EQ(shots_[2][3], kNoHighlighted);
}

TEST_F(LcdBoxTest, BackFromTheLastPageTheButtonsReturnToTheDefault) {
  Press({kDown, kDown, kDown, kDown, kLeft, kUp, kDown, kEnter});
  // The result shows that the choice itself went back to No, not just its marks: Left had moved it
  // to Yes before Up left the page.
  EXPECT_EQ(Box(Str255(LinesText(4)), true, 2), 2);
  const Rows last_page = LastPage(2, 4, kNoHighlighted);
  EXPECT_EQ(shots_[4], last_page);
  EXPECT_EQ(shots_[5][3], kYesHighlighted);
  EXPECT_EQ(shots_[6], Scrolling(1, 4));
  EXPECT_EQ(shots_[7], last_page);
}

TEST_F(LcdBoxTest, OneButtonIgnoresLeftAndRightAndClosesOnEsc) {
  Press({kLeft, kRight, kEsc});
  EXPECT_EQ(Box("Codes cleared."), 0);
  EXPECT_EQ(shots_[1], shots_[0]);
  EXPECT_EQ(shots_[2], shots_[0]);
  EXPECT_EQ(lcd_.Row(1), " Codes cleared." + Blank(5));
  // With one button Esc blanks the marks just as Enter does, unlike Esc with two buttons.
  EXPECT_EQ(lcd_.Row(4), kContinueChosen);
  EXPECT_GE(closed_at_, StepTime(3));
}

// Both controller buttons at once: the box tests Select first, then Cancel.
TEST_F(LcdBoxTest, SelectAndCancelInOnePollGiveCancelWithTheButtonUnmarked) {
  Press({kLeft});
  At(2, [] {
    InputSelect = 1;
    InputCancel = 1;
  });
  // Select leaves its trace in the row, where Yes loses its marks, but Cancel decides the result:
  // the default 2, not 1.
  EXPECT_EQ(Box("Are you sure?", true, 2), 2);
  EXPECT_EQ(shots_[1][3], kYesHighlighted);
  EXPECT_EQ(lcd_.Row(4), TwoButtons(" ", " ", "<", ">"));
}

TEST_F(LcdBoxTest, AKeyWaitingWhenAShortBoxOpensDoesNotCloseIt) {
  machine_.PushKey(kEnter);
  Press({kEnter});
  EXPECT_EQ(Box("Codes cleared."), 0);
  EXPECT_EQ(shots_[0][3], kContinue);
  EXPECT_GE(closed_at_, StepTime(1));

  NextBox();
  machine_.PushKey(kEsc);
  Press({kLeft, kEnter});
  // Had the waiting Esc counted, the result would be the default, 2.
  EXPECT_EQ(Box("Are you sure?", true, 2), 1);
  EXPECT_EQ(shots_[0][3], kNoHighlighted);
}

// The scrolling reads the stick as held, so holding it scrolls on; each turn ends at
// a timer tick.
TEST_F(LcdBoxTest, HoldingTheStickDownScrollsOneLinePerTick) {
  At(1, [] { ControllerState.Down = 1; });
  At(5, [] { ControllerState.Down = 0; });
  // The zeros press nothing and only add looks. The stick is held from step 1 to step 5, about 29
  // ticks, and six moves are enough to reach the last page.
  Press({0, 0, 0, 0, 0, kEnter});
  EXPECT_EQ(Box(Str255(LinesText(6))), 0);
  EXPECT_EQ(shots_[5], LastPage(4, 6, kContinue));

  // When the mark reached rows 2, 3 and 4.
  std::vector<pc::Time> mark_times;
  for (int row = 2; row <= 4; row++) {
    size_t at = lcd_.log().find(std::string("\xFEG\x01") + static_cast<char>(row) + '\x01');
    ASSERT_NE(at, std::string::npos) << row;
    mark_times.push_back(timed_.times[at]);
  }
  // The limit is slightly below one tick of 54.925 ms, so small differences in when the bytes
  // arrive do not matter.
  EXPECT_GE((mark_times[1] - mark_times[0]).ns, pc::Milliseconds(50).ns);
  EXPECT_GE((mark_times[2] - mark_times[1]).ns, pc::Milliseconds(50).ns);
}

// Captions too long for the row put their buttons at its ends, never off row 4.
TEST_F(LcdBoxTest, ButtonsOfLongCaptionsStayOnTheDisplay) {
  Press({kLeft, kRight, kEnter});
  // Two captions of 11 characters and four marks need 26 columns of the 20. Box has fixed
  // captions, so the call is made directly.
  EXPECT_EQ(RunProgram([] { LcdMessageBox("Overwrite?", true, " Overwrite ", " Keep them ", 2); }), true);
  machine_.RunUntil(machine_.Now() + pc::Milliseconds(50));
  const std::string& log = lcd_.log();
  int gotos = 0;
  for (size_t at = log.find("\xFEG"); at != std::string::npos; at = log.find("\xFEG", at + 1)) {
    ASSERT_LT(at + 3, log.size());
    // The cast to unsigned keeps a byte above 127 from turning into a negative position.
    const int column = static_cast<uint8_t>(log[at + 2]), row = static_cast<uint8_t>(log[at + 3]);
    EXPECT_TRUE(column >= 1 && column <= 20 && row >= 1 && row <= 4) << column << "," << row;
    gotos++;
  }
  // Without this the loop would also pass on a log with no cursor moves.
  EXPECT_GT(gotos, 4);
  EXPECT_EQ(lcd_.Row(1), " Overwrite?" + Blank(9));
}

}  // namespace
