// Clearing the stored codes, start to end against the simulated car.
#include <gtest/gtest.h>

#include "support/car_run.h"
#include "support/debug_records.h"

namespace {

using testing_support::Car;
using testing_support::CarRun;
namespace key = testing_support::key;
using namespace testing_support::records;

// Spoils the first answer to the clear. What a kind needs besides its name goes into extra as
// whole TOML lines, such as the text of a reply or the number of characters to keep.
std::string Fault(const std::string& kind, const std::string& extra = "") {
  return "[[fault]]\nrequest = \"04\"\nnth = 1\nkind = \"" + kind + "\"\n" + extra + "\n";
}

const std::string kDone = "Trouble codes cleared successfully.";
// Expected both when nothing arrives and when 44 arrives without its prompt. The two cases differ
// in the box's title and in what became of the car's codes.
const std::string kTimeout = "Timeout while waiting for response from the Elm32x device.";

TEST(ClearTroubleCodes, OutcomesRecordsAndTitles) {
  struct Case {
    const char* what;
    std::string faults;
    std::vector<uint16_t> answer;  // keys in the confirmation box
    std::string log;
    bool error_title;
    // The state of the simulated car, not what the program says. With the answer cut after "44"
    // the program reports a time-out, yet the car has cleared its codes.
    bool cleared;
  } cases[] = {
      {"Enter on the default No", "", {key::kEnter}, C2("Operation cancelled."), false, false},
      {"Esc after choosing Yes", "", {key::kLeft, key::kEsc}, C2("Operation cancelled."), false, false},
      {"Yes: both units answer", "", {key::kLeft, key::kEnter}, C1("4444") + C2(kDone), false, true},
      {"Right then Left then Enter", "", {key::kRight, key::kLeft, key::kEnter}, C1("4444") + C2(kDone), false, true},
      {"no data",
       Fault("no_data"),
       {key::kLeft, key::kEnter},
       C1("NODATA") +
           C2("\"NO DATA\". There was no response from your vehicle. This can be caused by the car's switch being in "
              "the off position, a bad OBD-II cable, or a hardware problem in the ZidiDodi device."),
       true,
       false},
      {"a negative answer",
       Fault("reply", "text = \"7F 04 22\""),
       {key::kLeft, key::kEnter},
       C1("7F0422") + C2("Invalid response to the \"04\" command. No \"44\" response received."),
       true,
       false},
      {"one character",
       Fault("reply", "text = \"4\""),
       {key::kLeft, key::kEnter},
       C1("4") + C2("Invalid 1 character response was received from the ELM32x device."),
       true,
       false},
      {"not understood",
       Fault("unknown"),
       {key::kLeft, key::kEnter},
       C1("?") + C2("\"?\" error. This means that the ELM32x device didn't understand the command it received."),
       true,
       false},
      {"nothing at all", Fault("no_answer"), {key::kLeft, key::kEnter}, C2(kTimeout), true, false},
      {"44 but no prompt", Fault("cut", "keep = 2"), {key::kLeft, key::kEnter}, C2(kTimeout), false, true},
      {"only the prompt",
       Fault("empty"),
       {key::kLeft, key::kEnter},
       C1("") + C2("There was no response from the ELM32x device, but there also was no timeout.  This shouldn't ever "
                   "happen. Please send in a bug report."),
       true,
       false},
  };
  for (const Case& c : cases) {
    // The car's units are not given, so the scenario's default ones are used: two of them, as the
    // answer 4444 shows.
    CarRun run({"/DEBUG"}, Car("[car]\nprotocol = \"J1850 VPW\"\n" + c.faults));
    run.WatchRow(8);
    pc::Time t = run.KeysEverySecond(pc::Seconds(5), {key::kDown, key::kEnter});
    // t moves on with each key, so the box is answered one key at a time and the keys after the
    // loop start from the last of them.
    for (uint16_t k : c.answer) t = run.KeysEverySecond(t, {k});
    run.KeysEverySecond(t + pc::Seconds(5), {key::kEnter, key::kEsc});  // the closing box, then quit
    EXPECT_EQ(run.Run(), 0) << c.what;
    EXPECT_EQ(run.LogAfterDetection(), c.log) << c.what;
    EXPECT_TRUE(run.RowSeen("Clear Codes")) << c.what;
    // The closing box's top border: "Error" or no title.
    bool error_seen = false;
    // Any sighting during the run counts, since the box is closed again before the run ends.
    for (const std::string& r : run.rows_seen) error_seen |= r.find("═Error═") != std::string::npos;
    EXPECT_EQ(error_seen, c.error_title) << c.what;
    bool sent = false;
    for (const std::string& cmd : run.elm->chip().commands()) sent |= cmd == "04";
    // Enter alone takes the default No, and Left then Esc cancels: neither may send "04". Every
    // longer row that ends in Enter ends on Yes. A new row ending in Enter on No after several
    // keys would break this test of the key list.
    EXPECT_EQ(sent, c.answer.back() == key::kEnter && c.answer.size() > 1) << c.what;
    bool empty = true;
    // Every unit has to be without codes and have its lamp off; one that kept either makes the
    // result false.
    for (const auto& unit : run.elm->chip().car().units) empty &= unit.codes.empty() && !unit.lamp;
    EXPECT_EQ(empty, c.cleared) << c.what;
  }
}

TEST(ClearTroubleCodes, AClearReallyClears) {
  // No scenario is passed, so this is the default car, and the clear is the first request it gets.
  CarRun run({"/DEBUG"});
  // Clear with Yes, dismiss; read: the notice; dismiss; quit.
  run.Keys(
      {key::kDown, key::kEnter, key::kLeft, key::kEnter, key::kEnter, key::kUp, key::kEnter, key::kEnter, key::kEsc});
  EXPECT_EQ(run.Run(), 0);
  // The log is split at the first status request: what stands before it belongs to the clear. If
  // the second read never asked, find gives npos, substr returns the whole log, and the search for
  // the notice further down fails.
  std::string log = run.LogAfterDetection();
  // The first answer after the reset carries the bus-init notice: still a success.
  EXPECT_EQ(log.substr(0, log.find("Response to \"01 01\"")),
            "Response to \"04\" request is, \"BUSINIT:...OK4444\"\r\n"
            "Message displayed: \"Trouble codes cleared successfully.\"\r\n");
  EXPECT_NE(log.find("Message displayed: \"There are no troublecodes at this time.\"\r\n"), std::string::npos) << log;
}

}  // namespace
