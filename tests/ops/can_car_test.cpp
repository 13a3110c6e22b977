// Reading and clearing on a CAN car behind a chip that searches for the bus, start to
// end against the simulated car, with the debug records byte for byte.
#include <gtest/gtest.h>

#include "host/scenario_file.h"
#include "support/car_run.h"
#include "support/debug_records.h"

namespace {

using testing_support::Car;
using testing_support::CarRun;
namespace key = testing_support::key;
using namespace testing_support::records;

// The text ends inside the [car] table, so a case only has to append [[car.unit]] and [[fault]]
// tables. No protocol is stored for the chip, which is why the first request that reaches the
// simulated bus is answered behind "SEARCHING...".
const std::string kChip = "[chip]\nidentity = \"ELM327 v1.5\"\n[car]\nprotocol = \"CAN 11/500\"\n";

// The codes go between the brackets as they stand, so the caller passes quoted names split by
// commas, and an empty string gives a unit without codes. The lamp is the top bit of the status
// byte: lit with two codes gives 82, dark with one code gives 01. Units answer in the order they
// are appended.
std::string Unit(bool lamp, const std::string& codes) {
  return "[[car.unit]]\nlamp = " + std::string(lamp ? "true" : "false") + "\ncodes = [" + codes + "]\n";
}
// Puts a fixed answer in place of the car's own for the first such request. The text lands in a
// quoted TOML string, so a line break is written "\\n" here and becomes one only when the scenario
// is parsed. A fixed answer to "01 01" takes the place of the search as well, and "SEARCHING..."
// then turns up in front of the answer to "03".
std::string Reply(const std::string& request, const std::string& text) {
  return "[[fault]]\nrequest = \"" + request + "\"\nnth = 1\nkind = \"reply\"\ntext = \"" + text + "\"\n";
}

// Expected when the bytes that arrived do not fit the count or the length the answer itself gives,
// as in "43 02 01 33": two codes announced, one present.
const std::string kWrongLength =
    "\"43\" response received, but the data has errors. Wrong number of bytes was received from the Elm 32x device.";
// Reading and clearing share this text. It is compared byte for byte, so a change to the program's
// wording has to be made here too.
const std::string kUnable =
    "\"UNABLE TO CONNECT\". The ELM32x device searched for an OBD-II bus on your vehicle and found none. Check that "
    "the car's switch is in the on position and that the OBD-II cable is seated, and try again.";
const std::string kCanError =
    "\"CAN ERROR\". The ELM32x device could not send or receive on the vehicle's CAN bus. Check that the OBD-II cable "
    "is seated and that the car's switch is on, and try again.";

// With this unit the status byte is 82, the lamp's 80 plus two codes, and the code answer is 43 02
// 01 33 02 01: the count, then two bytes for each code.
const std::string kTwoCodes = Unit(true, "\"P0133\", \"P0201\"");

// The lamp and count expected in the log are those of the first unit to answer, while the choice
// to ask for codes looks at every unit. With statuses 00 and 81 the log shows no lamp and no
// codes, yet "03" is asked and 0300 is listed. With 00 and 80 no unit counts a code, so the notice
// comes without a code answer, lit lamp or not.
TEST(CanCar, ReadRecordsOfEveryAnswer) {
  struct Case {
    const char* what;
    std::string car;
    std::string log;
  } cases[] = {
      {"one unit, two codes", kTwoCodes,
       R1("SEARCHING...410182000000") + R3(true, 2) + R4("430201330201") + R5("01330201") + R7("01330201")},
      {"five codes in several frames", Unit(true, "\"P0133\", \"P0201\", \"P0171\", \"P0420\", \"P0300\""),
       R1("SEARCHING...410185000000") + R3(true, 5) + R4("00C0:4305013302011:017104200300") +
           R5("01330201017104200300") + R7("01330201017104200300")},
      {"two units", kTwoCodes + Unit(false, "\"P0741\""),
       R1("SEARCHING...410182000000410101000000") + R3(true, 2) + R4("43020133020143010741") + R5("013302010741") +
           R7("013302010741")},
      // The first unit to answer has none: the other's codes are read all the same.
      {"the codes in the second unit only", Unit(false, "") + Unit(true, "\"P0300\""),
       R1("SEARCHING...410100000000410181000000") + R3(false, 0) + R4("430043010300") + R5("0300") + R7("0300")},
      {"the lamp alone in the second unit", Unit(false, "") + Unit(true, ""),
       R1("SEARCHING...410100000000410180000000") + R3(false, 0) + R6() + R7("410100000000410180000000")},
      {"no unit has codes", Unit(false, "") + Unit(false, ""),
       R1("SEARCHING...410100000000410100000000") + R3(false, 0) + R6() + R7("410100000000410100000000")},
      {"no codes in the code answer", kTwoCodes + Reply("03", "43 00"),
       R1("SEARCHING...410182000000") + R3(true, 2) + R4("4300") + R5("") + R7("")},
      {"a numbered line missing", kTwoCodes + Reply("03", "00A\\n0: 43 04 01 33 02 01"),
       R1("SEARCHING...410182000000") + R3(true, 2) + R4("00A0:430401330201") + R2(kWrongLength) +
           R7("00A0:430401330201")},
      {"a count that does not match", kTwoCodes + Reply("03", "43 02 01 33"),
       R1("SEARCHING...410182000000") + R3(true, 2) + R4("43020133") + R2(kWrongLength) + R7("020133")},
      {"the code answer behind a search", kTwoCodes + Reply("03", "SEARCHING...\\n43 01 01 33"),
       R1("SEARCHING...410182000000") + R3(true, 2) + R4("SEARCHING...43010133") + R5("0133") + R7("0133")},
      {"no bus found", kTwoCodes + Reply("01 01", "SEARCHING...\\nUNABLE TO CONNECT"),
       R1("SEARCHING...UNABLETOCONNECT") + R2(kUnable) + R7("UNABLETOCONNECT")},
      {"a fault on the CAN bus", kTwoCodes + Reply("03", "CAN ERROR"),
       R1("SEARCHING...410182000000") + R3(true, 2) + R4("CANERROR") + R2(kCanError) + R7("CANERROR")},
  };
  // A new run for each case gives a chip that has not searched yet and a fault that has not been
  // used up. The checks do not stop the loop, so one failing case leaves the others to be tried.
  for (const Case& c : cases) {
    CarRun run({"/DEBUG"}, Car(kChip + c.car));
    // Enter starts the read, the first Esc closes the list, the notice or the error box, and the
    // second Esc quits. The same three keys therefore fit cases that end in different boxes.
    run.Keys({key::kEnter, key::kEsc, key::kEsc});
    EXPECT_EQ(run.Run(), 0) << c.what;
    EXPECT_EQ(run.LogAfterDetection(), c.log) << c.what;
  }
}

// The quotation is left open: a case adds the answer as the log shows it and the closing quote.
const std::string kUnknown = "Unknown error received from the ELM32x device: \"";
const std::string kCleared = "Trouble codes cleared successfully.";
// The answer is quoted without blanks and without its header: "7E9 03 7F 04 22 00 00 00 00" is
// shown as 7F0422. A line too short to be taken apart, such as "7E9 01", is quoted whole as 7E901.
std::string NotEveryUnit(const std::string& answer) {
  return "Trouble codes were not cleared in every control unit: one answered \"" + answer +
         "\". Turn the engine off, leave the car's switch on, and try again.";
}
// The same chip with line feeds on.
const std::string kLineFeeds =
    "[chip]\nidentity = \"ELM327 v1.5\"\nlinefeeds = true\n[car]\nprotocol = \"CAN 11/500\"\n";

// The settings an ELM327 clone keeps after its reset, each as it answers the codes:
// what the car holds and nothing else, or a message.
TEST(CanCar, TheClonesCodeAnswers) {
  // Common start of the cases that leave the status to the simulated car. It goes with kTwoCodes,
  // so it says two codes even where a fixed answer to "03" holds one or none. Cases with another
  // car or a fixed status spell out their own start.
  const std::string kStatus = R1("SEARCHING...410182000000") + R3(true, 2);
  struct Case {
    const char* what;
    std::string car;
    // In "7E8 06 43 02 01 33 02 34 00" the 06 counts the bytes from 43 to 34, so the last 00 is
    // padding and the list is 01330234. With 04 in its place only 43 02 01 33 remain, one code
    // where two are announced, and the wrong-length box follows. The answer is logged in the
    // letter case it came in, the list in capitals.
    std::string log;
    // Comes last and has a default, so that only the rows with line feeds need to name a chip.
    // Their expected records are written just as they would be without line feeds.
    std::string chip = kChip;
  } cases[] = {
      {"line feeds", kTwoCodes, kStatus + R4("430201330201") + R5("01330201") + R7("01330201"), kLineFeeds},
      {"line feeds in several frames", Unit(true, "\"P0133\", \"P0201\", \"P0171\", \"P0420\", \"P0300\""),
       R1("SEARCHING...410185000000") + R3(true, 5) + R4("00C0:4305013302011:017104200300") +
           R5("01330201017104200300") + R7("01330201017104200300"),
       kLineFeeds},
      {"lower-case digits", kTwoCodes + Reply("03", "43 02 01 3a 0b 0f"),
       kStatus + R4("4302013a0b0f") + R5("013A0B0F") + R7("013A0B0F")},
      {"an 11-bit header", kTwoCodes + Reply("03", "7E8 06 43 02 01 33 02 34 00"),
       kStatus + R4("7E80643020133023400") + R5("01330234") + R7("01330234")},
      {"a 29-bit header", kTwoCodes + Reply("03", "18 DA F1 10 06 43 02 01 33 02 34 00"),
       kStatus + R4("18DAF1100643020133023400") + R5("01330234") + R7("01330234")},
      {"two units with headers, the second first",
       kTwoCodes + Reply("03", "7E9 04 43 01 07 41 00 00 00\\n7E8 06 43 02 01 33 02 34 00"),
       kStatus + R4("7E904430107410000007E80643020133023400") + R5("074101330234") + R7("074101330234")},
      {"several frames with headers",
       kTwoCodes + Reply("03", "7E8 10 0A 43 04 01 33 02 01\\n7E8 21 01 71 04 20 00 00 00"),
       kStatus + R4("7E8100A4304013302017E82101710420000000") + R5("0133020101710420") + R7("0133020101710420")},
      {"the echo", kTwoCodes + Reply("03", "03\\n43 01 01 33"), kStatus + R4("0343010133") + R5("0133") + R7("0133")},
      {"echo, headers, lower case and line feeds",
       kTwoCodes + Reply("03", "03\\n7e8 10 0a 43 04 01 3a 02 01\\n7e8 21 01 7b 04 20 00 00 00"),
       kStatus + R4("037e8100a4304013a02017e821017b0420000000") + R5("013A0201017B0420") + R7("013A0201017B0420"),
       kLineFeeds},
      {"a unit's negative answer beside codes", kTwoCodes + Reply("03", "43 01 01 33\\n7F 03 12"),
       kStatus + R4("430101337F0312") + R5("0133") + R7("0133")},
      {"only a negative answer", kTwoCodes + Reply("03", "7F 03 12"),
       kStatus + R4("7F0312") + R2(kUnknown + "7F0312\"") + R7("7F0312")},
      {"a header line cut short", kTwoCodes + Reply("03", "7E8 06 43 02 01"),
       kStatus + R4("7E806430201") + R2(kUnknown + "7E806430201\"") + R7("7E806430201")},
      {"a length byte below the codes", kTwoCodes + Reply("03", "7E8 04 43 02 01 33 02 34 00"),
       kStatus + R4("7E80443020133023400") + R2(kWrongLength) + R7("020133")},
      {"a status with a header", kTwoCodes + Reply("01 01", "7E8 06 41 01 82 07 65 04"),
       R1("7E806410182076504") + R3(true, 2) + R4("SEARCHING...430201330201") + R5("01330201") + R7("01330201")},
      {"a status behind the echo", kTwoCodes + Reply("01 01", "01 01\\n41 01 82 07 65 04"),
       R1("0101410182076504") + R3(true, 2) + R4("SEARCHING...430201330201") + R5("01330201") + R7("01330201")},
      {"the echo run into the status", kTwoCodes + Reply("01 01", "0101410182076504"),
       R1("0101410182076504") + R3(true, 2) + R4("SEARCHING...430201330201") + R5("01330201") + R7("01330201")},
      {"a unit refuses the status, before the other tells it",
       kTwoCodes + Reply("01 01", "7E9 03 7F 01 12 00 00 00 00\\n7E8 06 41 01 82 07 65 04"),
       R1("7E9037F0112000000007E806410182076504") + R3(true, 2) + R4("SEARCHING...430201330201") + R5("01330201") +
           R7("01330201")},
      {"every unit refuses the status", kTwoCodes + Reply("01 01", "7F 01 12\\n7F 01 12"),
       R1("7F01127F0112") + R2(kUnknown + "7F01127F0112\"") + R7("7F01127F0112")},
      {"the codes in the second unit's status, with headers",
       kTwoCodes + Reply("01 01", "7E8 06 41 01 00 07 65 04\\n7E9 06 41 01 82 07 65 04"),
       R1("7E8064101000765047E906410182076504") + R3(false, 0) + R4("SEARCHING...430201330201") + R5("01330201") +
           R7("01330201")},
  };
  // Several units are listed in the order their answers arrive: 7E9 ahead of 7E8 gives 0741 before
  // 01330234. A refusal beside a readable answer is passed over, and an answer made of refusals
  // alone becomes the unknown-error box.
  for (const Case& c : cases) {
    CarRun run({"/DEBUG"}, Car(c.chip + c.car));
    run.Keys({key::kEnter, key::kEsc, key::kEsc});
    EXPECT_EQ(run.Run(), 0) << c.what;
    EXPECT_EQ(run.LogAfterDetection(), c.log) << c.what;
  }
}

// The simulated chip with a clone's settings, several at once: read, leave the list,
// clear, read again, quit.
TEST(CanCar, TheClonesSettings) {
  // The second unit's table is left open at the end. The address belongs to it, and so does
  // whatever a case appends after it. 0x18 shows in the 29-bit header 18DAF118 and in the ISO
  // header 486B18, while the 11-bit header stays 7E9.
  const std::string kUnits =
      Unit(true, "\"P013A\", \"P0234\", \"P0301\"") + Unit(false, "\"P0741\"") + "address = 0x18\n";
  // Hides the file's constant of the same name within this test: this one is the whole log record,
  // the other just the message.
  const std::string kCleared = C2("Trouble codes cleared successfully.");
  // The read after a clear that every unit obeyed. Echo, headers, padding and check bytes are gone
  // from the last record, so it is the same for each chip setting that uses it.
  const std::string kNone = R3(false, 0) + R6() + R7("410100000000410100000000");
  // Three codes of the engine, then the one of the transmission. The list must not depend on the
  // chip's settings, so the cases in which both units answer share it.
  const std::string kFound = R5("013A023403010741") + R7("013A023403010741");
  struct Case {
    const char* what;
    // Continues the [chip] table, whose heading the loop adds, and must end inside [car] so that
    // the units can follow.
    std::string chip;
    // On ISO 9141-2 there is no count byte: 43 is followed by room for three codes, filled up with
    // zeros, and a check byte, the low byte of the sum of all before it. For 48 6B 10 43 01 3A 02
    // 34 03 01 the sum is 17B, so 7B is sent. On CAN the same codes need eight bytes with 43 and
    // the count, hence the first frame marked 10 08 and a second marked 21.
    std::string log;
    std::string transmission = "";  // more of the second unit
  } cases[] = {
      {"headers, line feeds, lower case, an echo that stays",
       "identity = \"ELM327 v1.5\"\nheaders = true\nlinefeeds = true\nlowercase = true\nate0 = \"ignored\"\n[car]\n"
       "protocol = \"CAN 11/500\"\n",
       R1("0101SEARCHING...7e806410183000000007e90641010100000000") + R3(true, 3) +
           R4("037e810084303013a02347e821030100000000007e90443010741000000") + kFound +
           C1("047e801440000000000007e90144000000000000") + kCleared +
           R1("01017e806410100000000007e90641010000000000") + kNone},
      {"29-bit headers, lower case, a \"?\" to ATE0",
       "identity = \"ELM327 v2.1\"\nheaders = true\nlowercase = true\nate0 = \"refused\"\n[car]\n"
       "protocol = \"CAN 29/500\"\n",
       R1("0101SEARCHING...18daf110064101830000000018daf1180641010100000000") + R3(true, 3) +
           R4("0318daf11010084303013a023418daf110210301000000000018daf1180443010741000000") + kFound +
           C1("0418daf110014400000000000018daf1180144000000000000") + kCleared +
           R1("010118daf110064101000000000018daf1180641010000000000") + kNone},
      {"headers on ISO 9141-2, lower case, line feeds",
       "identity = \"ELM327 v1.5\"\nheaders = true\nlowercase = true\nlinefeeds = true\n[car]\n"
       "protocol = \"ISO 9141-2\"\n",
       R1("SEARCHING...486b1041018300000088486b184101010000000e") + R3(true, 3) +
           R4("486b1043013a023403017b486b184307410000000056") + kFound + C1("486b104407486b18440f") + kCleared +
           R1("486b1041010000000005486b184101000000000d") + kNone},
      {"a banner, a slow reset, a \"?\" to ATE0, line feeds",
       "identity = \"ELM327 v1.5\"\nbanner = \"OBDII v1.5\"\nreset_time = 2.5\nate0 = \"refused\"\nlinefeeds = true\n"
       "[car]\nprotocol = \"CAN 11/500\"\n",
       R1("0101SEARCHING...410183000000410101000000") + R3(true, 3) + R4("030080:4303013A02341:030143010741") + kFound +
           C1("044444") + kCleared + R1("0101410100000000410100000000") + kNone},
      // The transmission refuses both: the engine's codes are read and cleared, and the
      // clear says that not every unit cleared.
      {"headers, a unit that refuses", "identity = \"ELM327 v1.5\"\nheaders = true\n[car]\nprotocol = \"CAN 11/500\"\n",
       R1("SEARCHING...7E806410183000000007E90641010100000000") + R3(true, 3) +
           R4("7E810084303013A02347E821030100000000007E9037F031200000000") + R5("013A02340301") + R7("013A02340301") +
           C1("7E801440000000000007E9037F042200000000") + C2(NotEveryUnit("7F0422")) +
           R1("7E806410100000000007E90641010100000000") + R3(false, 0) + R4("7E802430000000000007E9037F031200000000") +
           R5("") + R7(""),
       "negative = { \"03\" = 0x12, \"04\" = 0x22 }\n"},
  };
  for (const Case& c : cases) {
    CarRun run({"/DEBUG"}, Car("[chip]\n" + c.chip + kUnits + c.transmission));
    // Read, close the list, go down to the clear, open it, move from No to Yes, confirm, close the
    // message, go up, read again, close the box and quit. Each key relies on the box the one
    // before it left open, so a key added or dropped shifts all that follow.
    run.Keys({key::kEnter, key::kEsc, key::kDown, key::kEnter, key::kLeft, key::kEnter, key::kEnter, key::kUp,
              key::kEnter, key::kEnter, key::kEsc});
    EXPECT_EQ(run.Run(), 0) << c.what;
    // Both reads and the clear are in one log. The status falling from 83 to 00 shows that the
    // car's codes went, and not only that a message said so.
    EXPECT_EQ(run.LogAfterDetection(), c.log) << c.what;
  }
}

TEST(CanCar, ACarFoundLateIsRead) {
  // The search takes twelve seconds, well past a request's five.
  CarRun run({"/DEBUG"},
             Car(kChip + kTwoCodes + "[[fault]]\nrequest = \"01 01\"\nnth = 1\nkind = \"delay\"\ndelay = 12\n"));
  run.Keys({key::kEnter, key::kEsc, key::kEsc});
  EXPECT_EQ(run.Run(), 0);
  // The same records as for a car found at once: the wait must leave no time-out message and no
  // second request behind.
  EXPECT_EQ(run.LogAfterDetection(),
            R1("SEARCHING...410182000000") + R3(true, 2) + R4("430201330201") + R5("01330201") + R7("01330201"));
}

// The screen while the list of codes that a read brought is open.
std::string ScreenWithTheList(const std::string& car) {
  // No debug switch here, because the screen is what counts and no log is compared.
  CarRun run({}, Car(car));
  run.KeyAt(pc::Seconds(5), key::kEnter);
  std::string rows;
  // The rows are copied by a callback on the simulated clock while Run is going. Nine seconds lies
  // between the Enter that starts the read and the Esc at ten that closes the list. A slower read
  // would need both moved. The string is captured by reference and is complete only after Run
  // returns.
  run.machine->scheduler().At(pc::Seconds(9), [&] {
    for (int y = 1; y <= 25; y++) rows += testing_support::ScreenRow(*run.machine, y) + "\n";
  });
  run.KeyAt(pc::Seconds(10), key::kEsc);
  run.KeyAt(pc::Seconds(11), key::kEsc);
  EXPECT_EQ(run.Run(), 0);
  return rows;
}

TEST(CanCar, TheListShowsTheCodesOfEveryUnit) {
  std::string rows = ScreenWithTheList(kChip + kTwoCodes + Unit(false, "\"P0741\""));
  // Adds the copied screen to the message of any check that fails below.
  SCOPED_TRACE(rows);
  size_t first = rows.find("P0133"), second = rows.find("P0201"), third = rows.find("P0741");
  // These must stop the test: npos is the largest size_t, so a missing last code would pass the
  // order check further down.
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(second, std::string::npos);
  ASSERT_NE(third, std::string::npos);
  // The rows are joined from top to bottom, so a smaller position means higher up on the screen,
  // or further left in the same row.
  EXPECT_LT(first, second);
  EXPECT_LT(second, third);
}

// A clone's lower-case digits: the code is listed as its name is written.
TEST(CanCar, ALowerCaseCodeIsListedInCapitals) {
  std::string rows =
      ScreenWithTheList("[chip]\nidentity = \"ELM327 v1.5\"\nlowercase = true\n[car]\nprotocol = \"CAN 11/500\"\n" +
                        Unit(true, "\"P013A\", \"P0A0F\""));
  // Both codes have letters among their digits; a code of plain figures would look the same in
  // either case and prove nothing.
  EXPECT_NE(rows.find("P013A"), std::string::npos) << rows;
  EXPECT_NE(rows.find("P0A0F"), std::string::npos) << rows;
  EXPECT_EQ(rows.find("P013a"), std::string::npos) << rows;
}

// The clear is the first request on the bus here, so the search notice stands before 44 unless a
// fixed answer replaces it. One unit that refuses is enough to withhold the success message,
// whichever answers first. If no unit answers 44, the message about the missing "44" is expected
// instead.
TEST(CanCar, ClearOutcomes) {
  struct Case {
    const char* what;
    std::string car;
    std::string log;
    // Checked on the screen, because the expected log records carry the message but not the box's
    // title. A clear that only some units obeyed counts as an error.
    bool error_title;
    std::string chip = kChip;
  } cases[] = {
      {"each unit answers 44, behind the search", kTwoCodes + Unit(false, "\"P0741\""),
       C1("SEARCHING...4444") + C2("Trouble codes cleared successfully."), false},
      {"no bus found", kTwoCodes + Reply("04", "SEARCHING...\\nUNABLE TO CONNECT"),
       C1("SEARCHING...UNABLETOCONNECT") + C2(kUnable), true},
      {"the echo", kTwoCodes + Reply("04", "04\\n44"), C1("0444") + C2(kCleared), false},
      {"headers", kTwoCodes + Reply("04", "7E8 01 44 00 00 00 00 00 00\\n7E9 01 44 00 00 00 00 00 00"),
       C1("7E801440000000000007E90144000000000000") + C2(kCleared), false},
      {"line feeds", kTwoCodes + Unit(false, "\"P0741\""), C1("SEARCHING...4444") + C2(kCleared), false, kLineFeeds},
      {"a unit refused", kTwoCodes + Reply("04", "44\\n7F 04 22"), C1("447F0422") + C2(NotEveryUnit("7F0422")), true},
      {"a unit refused, before the other cleared", kTwoCodes + Reply("04", "7F 04 22\\n44"),
       C1("7F042244") + C2(NotEveryUnit("7F0422")), true},
      {"a unit refused, with headers",
       kTwoCodes + Reply("04", "7E8 01 44 00 00 00 00 00 00\\n7E9 03 7F 04 22 00 00 00 00"),
       C1("7E801440000000000007E9037F042200000000") + C2(NotEveryUnit("7F0422")), true},
      {"a header line cut short beside a clear", kTwoCodes + Reply("04", "7E8 01 44 00 00 00 00 00 00\\n7E9 01"),
       C1("7E801440000000000007E901") + C2(NotEveryUnit("7E901")), true},
      {"every unit refused", kTwoCodes + Reply("04", "7F 04 22\\n7F 04 22"),
       C1("7F04227F0422") + C2("Invalid response to the \"04\" command. No \"44\" response received."), true},
  };
  for (const Case& c : cases) {
    CarRun run({"/DEBUG"}, Car(c.chip + c.car));
    // Row 8 is where the closing box has its top border, and so its title. The watch has to be set
    // before the run starts.
    run.WatchRow(8);
    pc::Time t = run.KeysEverySecond(pc::Seconds(5), {key::kDown, key::kEnter, key::kLeft, key::kEnter});
    // The five seconds leave time for the search and the answer, so that Enter meets the closing
    // box and Esc then quits.
    run.KeysEverySecond(t + pc::Seconds(5), {key::kEnter, key::kEsc});
    EXPECT_EQ(run.Run(), 0) << c.what;
    EXPECT_EQ(run.LogAfterDetection(), c.log) << c.what;
    bool error_seen = false;
    for (const std::string& r : run.rows_seen) error_seen |= r.find("═Error═") != std::string::npos;
    EXPECT_EQ(error_seen, c.error_title) << c.what;
  }
}

// The CAN cars and the clones of examples/: read, leave the list, clear, read again,
// quit.
TEST(CanCar, TheExampleCars) {
  const std::string kDone = C2("Trouble codes cleared successfully.");
  struct Case {
    const char* file;
    // The search notice normally stands only before the first answer. With the ignition off no bus
    // is ever found, so each of the three requests searches anew and all three answers carry it.
    // After a clear just the first data byte of the status changes, 82 07 65 04 to 00 07 65 04.
    std::string log;
  } cases[] = {
      {"can-two-codes.toml", R1("SEARCHING...410182076504") + R3(true, 2) + R4("430201330201") + R5("01330201") +
                                 R7("01330201") + C1("44") + kDone + R1("410100076504") + R3(false, 0) + R6() +
                                 R7("410100076504")},
      {"can-five-codes.toml", R1("SEARCHING...410185076504") + R3(true, 5) + R4("00C0:4305013302011:017104200301") +
                                  R5("01330201017104200301") + R7("01330201017104200301") + C1("44") + kDone +
                                  R1("410100076504") + R3(false, 0) + R6() + R7("410100076504")},
      {"can-two-units.toml", R1("SEARCHING...410182076504410101000000") + R3(true, 2) + R4("43020301042043010741") +
                                 R5("030104200741") + R7("030104200741") + C1("4444") + kDone +
                                 R1("410100076504410100000000") + R3(false, 0) + R6() + R7("410100076504410100000000")},
      {"can-ignition-off.toml", R1("SEARCHING...UNABLETOCONNECT") + R2(kUnable) + R7("UNABLETOCONNECT") +
                                    C1("SEARCHING...UNABLETOCONNECT") + C2(kUnable) +
                                    R1("SEARCHING...UNABLETOCONNECT") + R2(kUnable) + R7("UNABLETOCONNECT")},
      // The transmission refuses to tell its code and to clear it; the engine's is read
      // and cleared, and the clear says that not every unit cleared.
      {"can-unit-refuses.toml", R1("SEARCHING...410181076504410101000000") + R3(true, 1) + R4("430101337F0312") +
                                    R5("0133") + R7("0133") + C1("447F0422") + C2(NotEveryUnit("7F0422")) +
                                    R1("410100076504410101000000") + R3(false, 0) + R4("43007F0312") + R5("") + R7("")},
      {"clone-echo.toml", R1("0101SEARCHING...410182076504") + R3(true, 2) + R4("03430201330234") + R5("01330234") +
                              R7("01330234") + C1("0444") + kDone + R1("0101410100076504") + R3(false, 0) + R6() +
                              R7("410100076504")},
      {"clone-echo-refused.toml", R1("0101SEARCHING...410182076504") + R3(true, 2) + R4("03430201330234") +
                                      R5("01330234") + R7("01330234") + C1("0444") + kDone + R1("0101410100076504") +
                                      R3(false, 0) + R6() + R7("410100076504")},
      {"clone-headers.toml", R1("SEARCHING...7E80641018207650400") + R3(true, 2) + R4("7E80643020133023400") +
                                 R5("01330234") + R7("01330234") + C1("7E80144000000000000") + kDone +
                                 R1("7E80641010007650400") + R3(false, 0) + R6() + R7("410100076504")},
      {"clone-headers-29bit.toml", R1("SEARCHING...18DAF110064101840765040018DAF1180641010100000000") + R3(true, 4) +
                                       R4("18DAF110100A43040301017118DAF110210420013300000018DAF1180443010741000000") +
                                       R5("03010171042001330741") + R7("03010171042001330741") +
                                       C1("18DAF110014400000000000018DAF1180144000000000000") + kDone +
                                       R1("18DAF110064101000765040018DAF1180641010000000000") + R3(false, 0) + R6() +
                                       R7("410100076504410100000000")},
      {"clone-headers-iso.toml", R1("SEARCHING...486B10410182076504F7") + R3(true, 2) + R4("486B104301330234000070") +
                                     R5("01330234") + R7("01330234") + C1("486B104407") + kDone +
                                     R1("486B1041010007650475") + R3(false, 0) + R6() + R7("410100076504")},
      {"clone-lowercase.toml", R1("SEARCHING...410182076504") + R3(true, 2) + R4("4302013a0a0f") + R5("013A0A0F") +
                                   R7("013A0A0F") + C1("44") + kDone + R1("410100076504") + R3(false, 0) + R6() +
                                   R7("410100076504")},
      {"clone-slow-reset.toml", R1("SEARCHING...410182076504") + R3(true, 2) + R4("430201330234") + R5("01330234") +
                                    R7("01330234") + C1("44") + kDone + R1("410100076504") + R3(false, 0) + R6() +
                                    R7("410100076504")},
  };
  for (const Case& c : cases) {
    devices::Scenario car;
    std::string error;
    // A file that cannot be loaded ends the whole test, the remaining files included, and prints
    // the loader's own message. QUIVELAN_SOURCE_DIR must be defined by the build as a string
    // literal.
    ASSERT_TRUE(host::LoadScenarioFile(std::string(QUIVELAN_SOURCE_DIR) + "/examples/" + c.file, &car, &error))
        << error;
    CarRun run({"/DEBUG"}, car);
    // For the car with its ignition off the same keys close error boxes where the other cars show
    // a list or a notice.
    run.Keys({key::kEnter, key::kEsc, key::kDown, key::kEnter, key::kLeft, key::kEnter, key::kEnter, key::kUp,
              key::kEnter, key::kEnter, key::kEsc});
    EXPECT_EQ(run.Run(), 0) << c.file;
    EXPECT_EQ(run.LogAfterDetection(), c.log) << c.file;
  }
}

}  // namespace
