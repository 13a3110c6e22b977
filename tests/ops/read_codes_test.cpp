// Reading the stored codes, start to end against the simulated car, with the debug
// records byte for byte.
#include <gtest/gtest.h>

#include "elm/link.h"
#include "support/car_run.h"
#include "support/debug_records.h"

namespace {

using testing_support::Car;
using testing_support::CarRun;
namespace key = testing_support::key;
using namespace testing_support::records;

// Builds one fault entry for the simulated car's description. The entry ends in a newline, so it
// can follow other sections, as in kNoInit + Reply(...). extra is one whole further line, and
// without it the entry ends in a blank line. Values go between the quotes unescaped, so a line
// break in a reply has to be passed as a backslash and an n.
std::string Fault(const std::string& request, const std::string& kind, const std::string& extra = "") {
  return "[[fault]]\nrequest = \"" + request + "\"\nnth = 1\nkind = \"" + kind + "\"\n" + extra + "\n";
}
std::string Reply(const std::string& request, const std::string& text) {
  return Fault(request, "reply", "text = \"" + text + "\"");
}

// The status step and the code step word their messages differently ("ELM32x" and "Elm32x"). The
// records are compared byte for byte, so the pairs must stay separate constants.
const std::string kTimeout = "Timeout while waiting for a response from the ELM32x device.";
const std::string kTimeoutCodes = "Timeout while waiting for a response from the Elm32x device.";
const std::string kNoData =
    "\"NO DATA\". There was no response from your vehicle. This can be caused by the car's switch being in the off "
    "position, a bad OBD-II cable, or a hardware problem in the ZidiDodi device.";
const std::string kNoResponse =
    "There was no response from the ELM32x device, but there also was no timeout.  This shouldn't ever happen. "
    "Please send in a bug report.";
const std::string kNoResponseCodes =
    "There was no response from the Elm32x device, but there also was no timeout.  This shouldn't ever happen. "
    "Please send in a bug report.";
// Expected when 4101 is not followed by two hex digits: "41018" is one character short, and in
// "4101g1" the g is no digit.
const std::string kMissing = "\"4101\" response received, but the rest of the data is missing.";
const std::string kWrongLength =
    "\"43\" response received, but the data has errors. Wrong number of bytes was received from the Elm 32x device.";

// The demo car's answers once its bus is up, and its codes.
const std::string kStatus = "BUSINIT:...OK410184076504410101000000";
// Three frames, each 43 and three four-digit places: 43 0301 0171 0420, 43 0133 0000 0000 and 43
// 0741 0000 0000. Unused places hold 0000.
const std::string kCodes = "430301017104204301330000000043074100000000";
// A bus without the slow init: a status answer replaced by a fault does not leave the
// notice to the code answer.
const std::string kNoInit = "[car]\nprotocol = \"J1850 VPW\"\n";
// kCodes without its 43s and 0000 fillers, in frame order. That makes five codes although the
// status byte 84 counts four: the list comes from the answer, not from the count.
const std::string kCodeList = "03010171042001330741";

// The status byte holds the lamp in its top bit and the count in the other seven: 84 is on and 4,
// 8a is on and 10, FF is on and 127. A count of zero ends the read without asking for codes, lamp
// on or off. Cases that replace the status and still go on to the codes need kNoInit, or the code
// answer would not be plain kCodes.
TEST(ReadTroubleCodes, RecordsOfEveryOutcome) {
  struct Case {
    const char* what;
    std::string faults;
    // The last record shows what the read was left with: nothing after a time-out, upper case for
    // g1, and a code answer without its 43 and fillers. 43 0133 0000 00 leaves 013300, six digits
    // and no multiple of four, hence the wrong length. In 43 0100 0020 0000 the zeros across the
    // first two codes must stay; only a 0000 that fills a whole place goes.
    std::string log;
  } cases[] = {
      {"the demo car's codes", "", R1(kStatus) + R3(true, 4) + R4(kCodes) + R5(kCodeList) + R7(kCodeList)},
      {"status time-out", Fault("01 01", "no_answer"), R2(kTimeout) + R7("")},
      {"only the bus-init notice", Reply("01 01", "BUS INIT: ...OK"), R1("BUSINIT:...OK") + R2(kNoResponse) + R7("")},
      {"status cut short", Reply("01 01", "41 01 8"), R1("41018") + R2(kMissing) + R7("41018")},
      {"no data", Fault("01 01", "no_data"), R1("NODATA") + R2(kNoData) + R7("NODATA")},
      {"an unknown status reply", Reply("01 01", "7F 01 12"),
       R1("7F0112") + R2("Unknown error received from the ELM32x device: \"7F0112\"") + R7("7F0112")},
      {"lower-case status byte", kNoInit + Reply("01 01", "41 01 8a 07 65 04"),
       R1("41018a076504") + R3(true, 10) + R4(kCodes) + R5(kCodeList) + R7(kCodeList)},
      {"lamp off, no codes", Reply("01 01", "41 01 00 07 65 04"),
       R1("410100076504") + R3(false, 0) + R6() + R7("410100076504")},
      {"a status of exactly six characters", Reply("01 01", "41 01 00"),
       R1("410100") + R3(false, 0) + R6() + R7("410100")},
      {"lamp on, no codes", Reply("01 01", "41 01 80 07 65 04"),
       R1("410180076504") + R3(true, 0) + R6() + R7("410180076504")},
      {"the most codes a status byte counts", kNoInit + Reply("01 01", "41 01 FF 07 65 04"),
       R1("4101FF076504") + R3(true, 127) + R4(kCodes) + R5(kCodeList) + R7(kCodeList)},
      {"status characters that are no digits", Reply("01 01", "41 01 g1 07 65 04"),
       R1("4101g1076504") + R2(kMissing) + R7("4101G1076504")},
      {"code time-out", Fault("03", "no_answer"), R1(kStatus) + R3(true, 4) + R2(kTimeoutCodes) + R7("")},
      {"empty code answer", Fault("03", "empty"), R1(kStatus) + R3(true, 4) + R4("") + R2(kNoResponseCodes) + R7("")},
      {"a frame cut short", Reply("03", "43 01 33 00 00 00"),
       R1(kStatus) + R3(true, 4) + R4("430133000000") + R2(kWrongLength) + R7("013300")},
      {"no data for the codes", Fault("03", "no_data"),
       R1(kStatus) + R3(true, 4) + R4("NODATA") + R2(kNoData) + R7("NODATA")},
      {"an unknown code reply", Reply("03", "7F 03 12"),
       R1(kStatus) + R3(true, 4) + R4("7F0312") + R2("Unknown error received from the ELM32x device: \"7F0312\"") +
           R7("7F0312")},
      {"fillers only", Reply("03", "43 00 00 00 00 00 00"),
       R1(kStatus) + R3(true, 4) + R4("43000000000000") + R5("") + R7("")},
      {"two codes with a spanning 0000", Reply("03", "43 01 00 00 20 00 00"),
       R1(kStatus) + R3(true, 4) + R4("43010000200000") + R5("01000020") + R7("01000020")},
  };
  for (const Case& c : cases) {
    // A new car and run for each case, so that a fault with nth = 1 meets the first such request
    // and the log holds this case alone.
    CarRun run({"/DEBUG"}, Car(c.faults));
    // Read; dismiss the box or leave the list; quit.
    run.Keys({key::kEnter, key::kEsc, key::kEsc});
    EXPECT_EQ(run.Run(), 0) << c.what;
    EXPECT_EQ(run.LogAfterDetection(), c.log) << c.what;
  }
}

// The built-in chip is an ELM323: its frames are tidied as they always were, whatever
// their shape, and none is read as a CAN message.
TEST(ReadTroubleCodes, TheFramesOfTheOlderChips) {
  struct Case {
    const char* what;
    // Replaces the answer to 03 only. The status stays the demo car's, which is why the loop can
    // put the same two records before each log.
    std::string answer;
    // Line breaks leave no trace in the joined text, and a 43 between frames is dropped: 43 0133
    // 0171 0300 43 0420 0000 0000 gives 0133 0171 0300 0420. A leading count is not recognised, so
    // 43 01 01 33 leaves the six digits 010133 and fails on length, as do the ten digits of
    // 01337F0312.
    std::string log;
  } cases[] = {
      {"two codes without fillers", "43 01 33 01 71", R4("4301330171") + R5("01330171") + R7("01330171")},
      {"two frames on one line", "43 01 33 01 71 03 00 43 04 20 00 00 00 00",
       R4("4301330171030043042000000000") + R5("0133017103000420") + R7("0133017103000420")},
      {"a frame over two lines", "43 01 33\\n00 00 00 00", R4("43013300000000") + R5("0133") + R7("0133")},
      {"fillers only, short", "43 00 00", R4("430000") + R5("") + R7("")},
      {"a count and one code", "43 01 01 33", R4("43010133") + R2(kWrongLength) + R7("010133")},
      {"a unit's negative answer beside a frame", "43 01 33 00 00 00 00\\n7F 03 12",
       R4("430133000000007F0312") + R2(kWrongLength) + R7("01337F0312")},
  };
  for (const Case& c : cases) {
    CarRun run({"/DEBUG"}, Car(Reply("03", c.answer)));
    run.Keys({key::kEnter, key::kEsc, key::kEsc});
    EXPECT_EQ(run.Run(), 0) << c.what;
    EXPECT_EQ(run.LogAfterDetection(), R1(kStatus) + R3(true, 4) + c.log) << c.what;
  }
}

// A chip whose stored setting sends a line feed after each carriage return: the demo
// car reads as it does without.
TEST(ReadTroubleCodes, LineFeedsChangeNothing) {
  CarRun run({"/DEBUG"}, Car("[chip]\nlinefeeds = true\n"));
  run.Keys({key::kEnter, key::kEsc, key::kEsc});
  EXPECT_EQ(run.Run(), 0);
  EXPECT_EQ(run.LogAfterDetection(), R1(kStatus) + R3(true, 4) + R4(kCodes) + R5(kCodeList) + R7(kCodeList));
}

TEST(ReadTroubleCodes, AVeryLongReplyIsCutAt255) {
  std::string words;
  // Without its spaces a reply is six characters, so fifty make 300, well past the limit of 255.
  for (int i = 0; i < 50; i++) words += "7F 03 12 ";
  CarRun run({"/DEBUG"}, Car(Reply("03", words)));
  run.Keys({key::kEnter, key::kEsc, key::kEsc});
  EXPECT_EQ(run.Run(), 0);
  std::string log = run.LogAfterDetection();
  SCOPED_TRACE(log);
  std::string kept;
  for (int i = 0; i < 50; i++) kept += "7F0312";
  // 255 characters are 42 whole replies (252) and the 7F0 of the next.
  kept.resize(255);
  // Each record is one line cut at 255 characters; the closing quote or bracket is lost.
  std::string r4 = R4(kept).substr(0, 255) + "\r\n";
  // The message's opening words count towards the 255 as well, so less of the reply fits than kept
  // holds. The line end is added after the cut and comes on top of it.
  std::string r2 = R2("Unknown error received from the ELM32x device: \"" + kept).substr(0, 255) + "\r\n";
  std::string r7 = R7(kept).substr(0, 255) + "\r\n";
  EXPECT_EQ(log, R1(kStatus) + R3(true, 4) + r4 + r2 + r7);
}

TEST(ReadTroubleCodes, ErrorBoxAndNoticeOnTheScreen) {
  struct Case {
    std::string faults;
    const char* title_row;  // the box's top border at row 7
    const char* first_line;
  } cases[] = {
      {Fault("01 01", "no_data"), "Error", "\"NO DATA\". There was no"},
      {Reply("01 01", "41 01 00 07 65 04"), "", "There are no troublecodes"},
  };
  for (const Case& c : cases) {
    CarRun run({}, Car(c.faults));
    // Has to be set before the run: the box is gone again by the time Run returns, and RowSeen
    // then asks whether the text was ever on this row.
    run.WatchRow(9);
    // Enter starts the read at 20 seconds and the first Esc dismisses the box at 30. The look at
    // the screen at 25 must fall between them, after the answer has come in.
    run.KeyAt(pc::Seconds(20), key::kEnter);
    run.KeyAt(pc::Seconds(30), key::kEsc);
    run.KeyAt(pc::Seconds(31), key::kEsc);
    // Runs from within Run, so the references to run, c and the machine are still good.
    run.machine->scheduler().At(pc::Seconds(25), [&] {
      std::string top = testing_support::ScreenText(*run.machine, 25, 7, 30);
      EXPECT_EQ(top.find("╔"), 0u) << top;
      // Checks both ways: the error box must have its title in the border, and the untitled notice
      // must not.
      EXPECT_EQ(std::string(c.title_row).empty(), top.find("Error") == std::string::npos) << top;
      EXPECT_EQ(testing_support::AttrAt(*run.machine, 27, 9), 0xB0);
    });
    EXPECT_EQ(run.Run(), 0);
    EXPECT_TRUE(run.RowSeen(c.first_line)) << c.first_line;
  }
}

}  // namespace
