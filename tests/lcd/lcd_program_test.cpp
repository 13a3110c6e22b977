// The whole program on the 4x20 display (/LCD), judged on the display model's
// characters and on the bytes it was sent.
#include <gtest/gtest.h>

#include "base/settings.h"
#include "devices/lcd_display.h"
#include "elm/link.h"
#include "lcd/code_list.h"
#include "ops/obd.h"
#include "serial/serial.h"
#include "support/car_run.h"

namespace {

using testing_support::Car;
using testing_support::CarRun;
namespace key = testing_support::key;

// The display shows the right-pointing mark as its glyph 1.
const std::string kMark = "\x01";

// A run with the display model on COM2. The struct owns the display and plugs it in before Run, so
// its log starts with the first byte the program sends.
struct LcdRun : CarRun {
  explicit LcdRun(std::vector<std::string> args, const devices::Scenario& car = devices::DemoScenario())
      : CarRun(std::move(args), car), lcd(devices::MakeLcdDevice()) {
    machine->uart(1).Plug(lcd.get());
  }
  std::string Row(int r) const { return lcd->Row(r); }
  std::unique_ptr<devices::LcdDisplay> lcd;
};

// Builds a car with n consecutive codes from P0301 on: n = 3 lists P0301, P0302 and P0303. The P0
// prefix is fixed, so 301 + i has to stay within three digits. With no codes, the answer to
// request 03 is scripted instead, as 43 and zero bytes.
devices::Scenario CarWithCodes(int n) {
  std::string codes;
  for (int i = 0; i < n; i++) codes += (i ? ", \"P0" : "\"P0") + std::to_string(301 + i) + "\"";
  if (n == 0) {
    return Car(
        "[car]\nprotocol = \"J1850 VPW\"\n[[fault]]\nrequest = \"03\"\nkind = \"reply\"\n"
        "text = \"43 00 00 00 00 00 00\"\n");
  }
  return Car("[car]\nprotocol = \"J1850 VPW\"\n[[car.unit]]\nname = \"engine\"\nlamp = true\ncodes = [" + codes +
             "]\n");
}

// Queues a look at the display for a given machine time. The check runs inside Run, so it has to
// be queued before that call, and what it captures by reference has to outlive it.
void At(LcdRun& run, pc::Time when, std::function<void()> check) { run.machine->scheduler().At(when, check); }

TEST(LcdProgram, StartUpMenuAndShutDown) {
  LcdRun run({"/LCD"});
  std::vector<std::string> menu;
  At(run, pc::Seconds(4), [&] { menu = run.lcd->Rows(); });
  run.KeyAt(pc::Seconds(5), key::kEsc);
  EXPECT_EQ(run.Run(), 0);
  EXPECT_EQ(menu, (std::vector<std::string>{"   [OBD-II Menu]    ", kMark + "Read Trouble Codes ",
                                            " Clear Codes        ", " Quit               "}));
  // Cursors off and the two arrows loaded first; the display cleared at the end.
  const std::string& log = run.lcd->log();
  EXPECT_EQ(log.substr(0, 4), "\xFET\xFEK");
  // Two glyph definitions of 11 bytes each: FE, N, the glyph's number and eight rows. The length
  // 22 is given because both contain zero bytes, at which a plain literal would end.
  EXPECT_EQ(log.substr(4, 22),
            std::string("\xFEN\x00\x02\x06\x0E\x1E\x0E\x06\x02\x00\xFEN\x01\x08\x0C\x0E\x0F\x0E\x0C\x08\x00", 22));
  EXPECT_EQ(log.substr(log.size() - 2), "\xFEX");
  EXPECT_EQ(run.Row(1), std::string(20, ' '));
  // The PC screen keeps the start-up lines.
  EXPECT_NE(run.host.console.find("  LCD Display Enabled\n"), std::string::npos);
  EXPECT_EQ(run.machine->uart(1).mcr(), 0);
}

TEST(LcdProgram, MenuMarkMovesAndComesBackToTheFirstEntry) {
  LcdRun run({"/LCD"}, CarWithCodes(0));
  std::vector<std::string> after_down, after_clear;
  // Three downs are one more than the way from Read to Quit, so finding the mark on Quit shows
  // that it stops there and does not wrap round.
  pc::Time t = run.KeysEverySecond(pc::Seconds(4), {key::kDown, key::kDown, key::kDown});
  At(run, t, [&] { after_down = run.lcd->Rows(); });
  // Up to Clear, select, cancel the question, dismiss: the menu again, mark on Read.
  t = run.KeysEverySecond(t, {key::kUp, key::kEnter, key::kEsc, key::kEnter});
  At(run, t + pc::Milliseconds(500), [&] { after_clear = run.lcd->Rows(); });
  run.KeyAt(t + pc::Seconds(1), key::kEsc);
  EXPECT_EQ(run.Run(), 0);
  EXPECT_EQ(after_down[1][0], ' ');
  EXPECT_EQ(after_down[3], kMark + "Quit               ");
  EXPECT_EQ(after_clear[1], kMark + "Read Trouble Codes ");
  EXPECT_EQ(after_clear[2][0], ' ');
}

// Done is the entry after the last code, and the window moves only when the mark would leave it.
// With 4 codes, 3 downs mark P0304 on row 4 with Done still out of view; the fourth scrolls to
// Done, and the fifth changes nothing.
TEST(LcdProgram, CodeListsScrollFourAtATime) {
  struct Case {
    int codes;
    int downs;
    std::vector<std::string> rows;  // columns 1 to 6 of each row afterwards
  } cases[] = {
      {0, 0, {kMark + "Done ", "      ", "      ", "      "}}, {3, 3, {" P0301", " P0302", " P0303", kMark + "Done "}},
      {4, 3, {" P0301", " P0302", " P0303", kMark + "P0304"}}, {4, 5, {" P0302", " P0303", " P0304", kMark + "Done "}},
      {6, 6, {" P0304", " P0305", " P0306", kMark + "Done "}}, {6, 9, {" P0304", " P0305", " P0306", kMark + "Done "}},
  };
  for (const Case& c : cases) {
    LcdRun run({"/LCD"}, CarWithCodes(c.codes));
    pc::Time t = run.KeysEverySecond(pc::Seconds(4), {key::kEnter});
    for (int i = 0; i < c.downs; i++) t = run.KeysEverySecond(t, {key::kDown});
    std::vector<std::string> rows;
    At(run, t, [&] {
      for (int r = 1; r <= 4; r++) rows.push_back(run.Row(r).substr(0, 6));
    });
    // The 100 ms keep the look ahead of the first Esc, which leaves the list; the second leaves
    // the menu and ends the run.
    run.KeysEverySecond(t + pc::Milliseconds(100), {key::kEsc, key::kEsc});
    EXPECT_EQ(run.Run(), 0) << c.codes;
    EXPECT_EQ(rows, c.rows) << c.codes << " codes, " << c.downs << " downs";
  }
}

TEST(LcdProgram, UpAtTheTopScrollsBack) {
  LcdRun run({"/LCD"}, CarWithCodes(6));
  pc::Time t = run.KeysEverySecond(pc::Seconds(4), {key::kEnter});
  for (int i = 0; i < 6; i++) t = run.KeysEverySecond(t, {key::kDown});
  // The downs ended on Done with P0304 in the top row. Of the six ups, three bring the mark to
  // that row and three pull the window back to P0301.
  for (int i = 0; i < 6; i++) t = run.KeysEverySecond(t, {key::kUp});
  std::vector<std::string> rows;
  At(run, t, [&] { rows = run.lcd->Rows(); });
  run.KeysEverySecond(t + pc::Milliseconds(100), {key::kEsc, key::kEsc});
  EXPECT_EQ(run.Run(), 0);
  EXPECT_EQ(rows[0].substr(0, 6), kMark + "P0301");
  EXPECT_EQ(rows[3].substr(0, 6), " P0304");
}

TEST(LcdProgram, ADescriptionAndBackToTheSameWindow) {
  LcdRun run({"/LCD"}, CarWithCodes(6));
  pc::Time t = run.KeysEverySecond(pc::Seconds(4), {key::kEnter});
  for (int i = 0; i < 4; i++) t = run.KeysEverySecond(t, {key::kDown});  // code 5, mark on row 4
  std::vector<std::string> before, description, after;
  At(run, t, [&] { before = run.lcd->Rows(); });
  t = run.KeysEverySecond(t + pc::Milliseconds(100), {key::kEnter});
  At(run, t, [&] { description = run.lcd->Rows(); });
  t = run.KeysEverySecond(t + pc::Milliseconds(100), {key::kEnter});
  At(run, t, [&] { after = run.lcd->Rows(); });
  run.KeysEverySecond(t + pc::Milliseconds(100), {key::kEsc, key::kEsc});
  EXPECT_EQ(run.Run(), 0);
  EXPECT_EQ(before[3].substr(0, 6), kMark + "P0305");
  EXPECT_EQ(description[0], " Cylinder number 5  ");
  EXPECT_EQ(description[1], " misfire detected.  ");
  // All four rows are compared, so the window has to come back starting at P0302, with the mark
  // still on row 4.
  EXPECT_EQ(after, before);
}

}  // namespace

namespace {

// The most a reply string can hold: 63 codes, more than any answer to "03" brings.
TEST(LcdCodeList, SixtyThreeCodesAreAllReachable) {
  testing_support::ProgramRun run({});
  auto lcd = devices::MakeLcdDevice();
  run.machine->uart(1).Plug(lcd.get());
  // LcdCodeList is called without the program's start-up, so the test opens the port and sets
  // LcdPort itself.
  SerialOpen(1, kBaud19200, kParityNone, kDataBits8, kStopBits1, kFlowNone);
  LcdPort = 1;
  ElmReply = Str255();
  // Each code is four digits without the P, from 0300 to 0362. The 63 take 252 characters; one
  // more would need 256.
  for (int i = 0; i < 63; i++) ElmReply += Str255(i < 10 ? "030" + std::to_string(i) : "03" + std::to_string(i));
  ASSERT_EQ(ElmReply.Length(), 252);
  pc::Time t = pc::Seconds(1);
  for (int i = 0; i < 62; i++) t = run.KeysEverySecond(t, {key::kDown});
  std::vector<std::string> last_code, done;
  run.machine->scheduler().At(t, [&] { last_code = lcd->Rows(); });
  t = run.KeysEverySecond(t + pc::Milliseconds(100), {key::kDown, key::kDown});
  run.machine->scheduler().At(t, [&] { done = lcd->Rows(); });
  // Enter on Done makes LcdCodeList return, so the keys and looks are all queued before the call.
  run.KeyAt(t + pc::Milliseconds(100), key::kEnter);
  LcdCodeList(ElmReply, ShowCodeDescription);
  EXPECT_EQ(last_code[3].substr(0, 6), kMark + "P0362");
  EXPECT_EQ(done[3].substr(0, 6), kMark + "Done ");
  EXPECT_EQ(done[2].substr(0, 6), " P0362");
}

}  // namespace
