// The design's chips (ELM320, ELM322, ELM323) as designed, start to end: a reply that
// begins with the search notice has the five seconds of every request, and the words
// only the ELM327 family says are no error words there. The ELM327 family beside them,
// which searches and has its own texts for those words.
#include <gtest/gtest.h>

#include <string>

#include "support/car_run.h"
#include "support/debug_records.h"
#include "support/scripted_elm.h"

namespace {

using testing_support::Car;
using testing_support::CarRun;
using testing_support::ScriptedElm;
namespace key = testing_support::key;
using namespace testing_support::records;

const char* const kStatusTimeout = "Timeout while waiting for a response from the ELM32x device.";

TEST(DesignChip, ASearchNoticeGivesNoMoreThanFiveSeconds) {
  struct Case {
    const char* identity;
    std::string log;
  } cases[] = {
      // The status comes eight seconds on: past the design's deadline, inside a search's.
      {"ELM323 v2.0", R2(kStatusTimeout) + R7("SEARCHING...")},
      {"ELM320 v2.0", R2(kStatusTimeout) + R7("SEARCHING...")},
      {"ELM327 v1.5", R1("SEARCHING...410100076504") + R3(false, 0) + R6() + R7("410100076504")},
  };
  for (const Case& c : cases) {
    testing_support::ProgramRun run({"/DEBUG"});
    ScriptedElm elm(*run.machine);
    elm.On("ATZ", std::string("ATZ\r\r") + c.identity + "\r\r>");
    elm.On("ATE0", "ATE0\rOK\r\r>");
    elm.On("01 01",
           {ScriptedElm::Answer{"SEARCHING...\r", pc::Milliseconds(20), "41 01 00 07 65 04\r\r>", pc::Seconds(8)}});
    run.machine->uart(0).Plug(&elm);
    run.Keys({key::kEnter, key::kEnter, key::kEsc});
    EXPECT_EQ(run.Run(), 0) << c.identity;
    std::string log = run.host.files["obd.log"];
    size_t at = log.find("  DEBUG: Response to ATE0 command received.\r\n");
    ASSERT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.substr(at + 45), c.log) << c.identity;
  }
}

const std::string kUnknown = "Unknown error received from the ELM32x device: \"";
const std::string kInvalidClear = "Invalid response to the \"04\" command. No \"44\" response received.";

// Each of the later chips' eight words, to the status and to the clear.
TEST(DesignChip, TheLaterWordsHaveTheDesignsTexts) {
  const char* const words[] = {"UNABLE TO CONNECT", "CAN ERROR", "BUFFER FULL", "STOPPED", "ERROR",
                               "FB ERROR",          "LV RESET",  "ACT ALERT"};
  for (const char* word : words) {
    std::string kept;
    for (const char* c = word; *c; c++) {
      if (*c != ' ') kept += *c;
    }
    for (bool elm327 : {false, true}) {
      std::string chip = elm327 ? "[chip]\nidentity = \"ELM327 v1.5\"\nprotocol = \"ISO 9141-2\"\n" : "";
      std::string faults = std::string("[[fault]]\nrequest = \"01 01\"\nnth = 1\nkind = \"reply\"\ntext = \"") + word +
                           "\"\n[[fault]]\nrequest = \"04\"\nkind = \"reply\"\ntext = \"" + word + "\"\n";
      CarRun run({"/DEBUG"}, Car(chip + faults));
      // Read (the error box), then clear: Yes, the closing box; quit.
      run.Keys({key::kEnter, key::kEnter, key::kDown, key::kEnter, key::kLeft, key::kEnter, key::kEnter, key::kEsc});
      EXPECT_EQ(run.Run(), 0) << word;
      std::string log = run.LogAfterDetection();
      std::string what = std::string(word) + (elm327 ? " on an ELM327" : " on an ELM323");
      if (elm327) {
        std::string quoted = std::string("\"") + word + "\". ";
        EXPECT_NE(log.find("Error displayed: [" + quoted), std::string::npos) << what << "\n" << log;
        EXPECT_NE(log.find("Message displayed: \"" + quoted), std::string::npos) << what << "\n" << log;
      } else {
        EXPECT_NE(log.find(R2(kUnknown + kept + "\"")), std::string::npos) << what << "\n" << log;
        EXPECT_NE(log.find(C1(kept) + C2(kInvalidClear)), std::string::npos) << what << "\n" << log;
      }
    }
  }
}

}  // namespace
