// The operations against a recording user interface: what each puts before the user
// and what it does with the answer, whichever display shows it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/settings.h"
#include "dtc/dtc.h"
#include "elm/link.h"
#include "ops/obd.h"
#include "ops/ui.h"
#include "serial/serial.h"
#include "support/machine_fixture.h"
#include "support/scripted_elm.h"

namespace {

using testing_support::MachineTest;
using testing_support::ScriptedElm;

// What the operations asked of the interface, one line a call.
std::vector<std::string> Calls;
// The button RecordBox reports for a box with two buttons: 1 is Yes and 2 is No in the clear
// question. Set it before calling the operation.
int16_t Answer;

// Writes the call down and returns at once, so no key is needed. For a box with one button the
// second caption and the default are left out of the line, and the result is 0 whatever Answer
// holds.
int16_t RecordBox(uint8_t top_row, const Str255& title, const Str255& text, bool two_buttons, const Str255& caption1,
                  const Str255& caption2, int16_t default_button) {
  Calls.push_back("box " + std::to_string(top_row) + " [" + title.ToStd() + "] [" + text.ToStd() + "] " +
                  (two_buttons
                       ? "[" + caption1.ToStd() + "|" + caption2.ToStd() + "] default " + std::to_string(default_button)
                       : "[" + caption1.ToStd() + "]"));
  return two_buttons ? Answer : 0;
}

// Calls describe before returning, so the description's box is recorded right after the list. The
// code is fixed and does not depend on codes.
void RecordList(const Str255& codes, void (*describe)(const Str255& code)) {
  Calls.push_back("list [" + codes.ToStd() + "]");
  describe("P0133");  // the user picks a code from the list
}

const UserInterface kRecording = {RecordBox, RecordList};

class UiSeamTest : public MachineTest {
 protected:
  // Calls and Answer are globals that outlive a test, so they are reset here.
  UiSeamTest() : elm_(machine_) {
    machine_.uart(0).Plug(&elm_);
    SerialOpen(0, kBaud9600, kParityNone, kDataBits8, kStopBits1, kFlowNone);
    Ui = &kRecording;
    Calls.clear();
    Answer = 0;
  }
  // Runs before elm_ is destroyed, so the port closes with its device still there.
  ~UiSeamTest() override { SerialClose(0); }

  ScriptedElm elm_;
};

// Status 82 is lamp on with two codes, and 43 0133 0301 0000 reaches the list as 01330301, without
// the filler. The list gets bare digits, while the description is asked for with the letter,
// P0133.
TEST_F(UiSeamTest, ReadShowsANoticeOrTheListAndDescribesTheCodeChosen) {
  struct Case {
    const char* what;
    std::string status, codes;
    std::vector<std::string> calls;
  } cases[] = {
      {"no codes", "41 01 00 07 65 04\r>", "", {"box 7 [] [There are no troublecodes at this time.] [ Continue ]"}},
      {"two codes",
       "41 01 82 07 65 04\r>",
       "43 01 33 03 01 00 00\r>",
       {"list [01330301]", "box 8 [P0133] [" + CodeDescriptionText("P0133").ToStd() + "] [ Continue ]"}},
      {"status cut short",
       "41 01 8\r>",
       "",
       {"box 7 [Error] [\"4101\" response received, but the rest of the data is missing.] [ Continue ]"}},
  };
  for (const Case& c : cases) {
    Calls.clear();
    elm_.On("01 01", c.status);
    elm_.On("03", c.codes);
    ReadTroubleCodes();
    EXPECT_EQ(Calls, c.calls) << c.what;
  }
}

// The question has No as its default button. Only answer 1 may put 04 on the line; after 2 the
// chip must have received nothing.
TEST_F(UiSeamTest, ClearAsksFirstAndSendsNothingWhenTheAnswerIsNo) {
  struct Case {
    int16_t answer;
    std::vector<std::string> calls;
    std::vector<std::string> lines;
  } cases[] = {
      {1,
       {"box 8 [Clear Codes] [Are you sure?] [ Yes | No ] default 2",
        "box 8 [] [Trouble codes cleared successfully.] [ Continue ]"},
       {"04"}},
      {2,
       {"box 8 [Clear Codes] [Are you sure?] [ Yes | No ] default 2", "box 8 [] [Operation cancelled.] [ Continue ]"},
       {}},
  };
  for (const Case& c : cases) {
    Calls.clear();
    // Without this the 04 sent in the first case would still be there and fail the second.
    elm_.lines.clear();
    elm_.On("04", "44\r>");
    Answer = c.answer;
    ClearTroubleCodes();
    EXPECT_EQ(Calls, c.calls) << "answer " << c.answer;
    EXPECT_EQ(elm_.lines, c.lines) << "answer " << c.answer;
  }
}

}  // namespace
