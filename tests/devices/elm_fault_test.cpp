/*
 * Checks what a serial client receives when a scenario makes the simulated chip misbehave.
 * Scenario text with a fault entry is parsed and plugged in, echo is switched off, and then
 * commands are sent over the UART and the bytes that come back are compared. Most faults are rows
 * of one table, each a list of steps run in order against the same chip, so fault counts and
 * cleared codes carry over from step to step. Garbage and overlong answers have tests of their
 * own, because there size and make-up are checked instead of a fixed text. All waiting is in the
 * machine's simulated time.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "devices/elm_fixture.h"

namespace {

using testing_support::ElmTest;
using testing_support::Visible;

// The demo car's answers on a bus that needs no init.
const std::string kStatus = "41 01 84 07 65 04\r41 01 01 00 00 00\r\r>";
// Three frames of seven bytes, so 42 hex digits once blanks and carriage returns are gone;
// LongAnswerRepeatsTheFrames relies on that number.
const std::string kCodes = "43 03 01 01 71 04 20\r43 01 33 00 00 00 00\r43 07 41 00 00 00 00\r\r>";
const std::string kNoCodes = "43 00 00 00 00 00 00\r43 00 00 00 00 00 00\r\r>";
// With this protocol the first request is answered without a "BUS INIT: ...OK" line in front, so
// the expected answers can be the bare constants.
const char* const kVpw = "[car]\nprotocol = \"J1850 VPW\"\n";

struct Step {
  const char* command;  // nullptr: only read on
  std::string answer;   // what has come when the prompt came, or when `within` ran out
  // A step that expects no prompt uses up this whole time; one that gets its prompt ends at once.
  int within_ms = 10000;
};

struct FaultCase {
  const char* what;
  std::string scenario;
  std::vector<Step> steps;
};

// Found by googletest through the argument's namespace, so a failing case prints its title and
// scenario instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const FaultCase& c) { return os << c.what << "\n" << c.scenario; }

class ElmFaultTest : public ElmTest, public ::testing::WithParamInterface<FaultCase> {
 protected:
  // Returns void because ASSERT_TRUE needs it; GarbageWith, which returns a string, can therefore
  // only reach the check through this call.
  void PlugText(const std::string& text) {
    devices::Scenario s;
    std::string error;
    ASSERT_TRUE(devices::ParseScenario(text, "faults.toml", &s, &error)) << error;
    Plug(s);
  }
};

TEST_P(ElmFaultTest, AnswersAsInjected) {
  const FaultCase& c = GetParam();
  PlugText(c.scenario);
  // The chip already carries the fault here, so ATE0 counts as a command for a fault that matches
  // "*".
  Prepare({"ATE0"});
  for (size_t i = 0; i < c.steps.size(); i++) {
    const Step& s = c.steps[i];
    // Without a command the next read picks up where the last one ran out, which is how a late
    // answer is caught.
    if (s.command) Send(s.command);
    EXPECT_EQ(Visible(Answer(pc::Milliseconds(s.within_ms))), Visible(s.answer))
        << "step " << i + 1 << ": " << (s.command ? s.command : "(reading on)");
  }
}

// The body goes last so that its keys belong to the [[fault]] table and not to [car].
std::string Fault(const char* body) { return std::string(kVpw) + "[[fault]]\n" + body; }

// For faults that need no key beyond the kind. The temporary behind c_str() lives until Fault has
// copied it into its result.
std::string Word(const char* kind) {
  return Fault((std::string("request = \"01 01\"\nkind = \"") + kind + "\"\n").c_str());
}

// Some rows depend on counts and times. "Any command, the third" counts ATE0 as 1, AT RV as 2 and
// the first 01 01 as 3, so that one gets "?". The late answer is delayed 6 s: the first read gives
// up empty at 5 s, and the second, open until 7 s, gets it whole. With keep = 8 the cut leaves the
// eight characters "43 03 01". The last row leaves out Fault() and its [car] table, since it needs
// a bus that does wake with an init line.
INSTANTIATE_TEST_SUITE_P(
    Faults, ElmFaultTest,
    ::testing::Values(FaultCase{"no answer to the second status request only",
                                Fault("request = \"01 01\"\nnth = 2\nkind = \"no_answer\"\n"),
                                {{"01 01", kStatus}, {"01 01", "", 6000}, {"01 01", kStatus}}},
                      FaultCase{"no answer, every time",
                                Fault("request = \"03\"\nkind = \"no_answer\"\n"),
                                {{"03", "", 6000}, {"03", "", 6000}, {"01 01", kStatus}}},
                      FaultCase{"an answer cut before its prompt",
                                Fault("request = \"03\"\nkind = \"cut\"\n"),
                                {{"03", kCodes.substr(0, kCodes.size() - 1), 6000}}},
                      FaultCase{"an answer cut short",
                                Fault("request = \"03\"\nkind = \"cut\"\nkeep = 8\n"),
                                {{"03", "43 03 01", 6000}, {"03", "43 03 01", 6000}}},
                      FaultCase{"only the prompt", Fault("request = \"01 01\"\nkind = \"empty\"\n"), {{"01 01", ">"}}},
                      FaultCase{"NO DATA", Word("no_data"), {{"01 01", "NO DATA\r\r>"}}},
                      FaultCase{"BUS BUSY", Word("bus_busy"), {{"01 01", "BUS BUSY\r\r>"}}},
                      FaultCase{"BUS ERROR", Word("bus_error"), {{"01 01", "BUS ERROR\r\r>"}}},
                      FaultCase{"DATA ERROR", Word("data_error"), {{"01 01", "DATA ERROR\r\r>"}}},
                      FaultCase{"<DATA ERROR", Word("crc_error"), {{"01 01", "<DATA ERROR\r\r>"}}},
                      FaultCase{"not understood", Word("unknown"), {{"01 01", "?\r\r>"}}},
                      FaultCase{"a reply of the scenario's own",
                                Fault("request = \"03\"\nkind = \"reply\"\ntext = \"7F 03 12\"\n"),
                                {{"03", "7F 03 12\r\r>"}}},
                      FaultCase{"a reply of two lines",
                                Fault("request = \"03\"\nkind = \"reply\"\ntext = \"43 01 33\\n43 01\"\n"),
                                {{"03", "43 01 33\r43 01\r\r>"}}},
                      FaultCase{"a refused clear clears nothing",
                                Fault("request = \"04\"\nkind = \"reply\"\ntext = \"7F 04 22\"\n"),
                                {{"04", "7F 04 22\r\r>"}, {"03", kCodes}}},
                      FaultCase{"an unanswered clear clears nothing",
                                Fault("request = \"04\"\nkind = \"no_answer\"\n"),
                                {{"04", "", 6000}, {"03", kCodes}}},
                      FaultCase{"a late answer, past the program's deadline",
                                Fault("request = \"01 01\"\nkind = \"delay\"\ndelay = 6\n"),
                                {{"01 01", "", 5000}, {nullptr, kStatus, 2000}}},
                      FaultCase{"a late clear still clears",
                                Fault("request = \"04\"\nkind = \"delay\"\ndelay = 3\n"),
                                {{"04", "44\r44\r\r>"}, {"03", kNoCodes}}},
                      FaultCase{"any command, the third",
                                Fault("request = \"*\"\nnth = 3\nkind = \"unknown\"\n"),
                                {{"AT RV", "12.6V\r\r>"}, {"01 01", "?\r\r>"}, {"01 01", kStatus}}},
                      FaultCase{"refused before the bus woke: it wakes on the next",
                                "[[fault]]\nrequest = \"0101\"\nnth = 1\nkind = \"no_data\"\n",
                                {{"01 01", "NO DATA\r\r>"}, {"01 01", "BUS INIT: ...OK\r" + kStatus}}}));

// Runs under TEST_F, so there is no parameter here and GetParam() must not be called.
class ElmFaultBytesTest : public ElmFaultTest {
 protected:
  // Plugs in a new chip on each call, so one test can compare several runs.
  std::string GarbageWith(const std::string& fault) {
    PlugText(Fault(("request = \"03\"\nkind = \"garbage\"\n" + fault).c_str()));
    Prepare({"ATE0"});
    return Exchange("03", pc::Seconds(6));
  }
};

TEST_F(ElmFaultBytesTest, GarbageIsFixedBySeedAndEndsInThePrompt) {
  std::string a = GarbageWith("count = 40\nseed = 7\n");
  // 40 bytes and the prompt. Answer stops at the first '>', so one among the garbage would make
  // this shorter. Being fatal, it also keeps back() and a[0] off an empty string.
  ASSERT_EQ(a.size(), 41u) << Visible(a);
  EXPECT_EQ(a.back(), '>');
  EXPECT_EQ(std::count(a.begin(), a.end(), '>'), 1);
  // Not the car's answer, and not one repeated byte.
  EXPECT_EQ(a.find("43"), std::string::npos) << Visible(a);
  EXPECT_GT(std::count_if(a.begin(), a.end(), [&](char c) { return c != a[0]; }), 20);
  std::string again = GarbageWith("count = 40\nseed = 7\n");
  EXPECT_EQ(Visible(again), Visible(a));
  EXPECT_NE(Visible(GarbageWith("count = 40\nseed = 8\n")), Visible(a));
}

TEST_F(ElmFaultBytesTest, GarbageWithoutPrompt) {
  // No prompt ends this read, so it lasts the full six seconds and returns what has come by then.
  std::string a = GarbageWith("count = 12\nprompt = false\n");
  EXPECT_EQ(a.size(), 12u) << Visible(a);
  EXPECT_EQ(a.find('>'), std::string::npos);
}

TEST_F(ElmFaultBytesTest, LongAnswerRepeatsTheFrames) {
  PlugText(Fault("request = \"03\"\nkind = \"long\"\nlength = 300\n"));
  Prepare({"ATE0"});
  std::string a = Exchange("03");
  std::string kept;  // what the program keeps: no blanks, no carriage returns
  for (char c : a) {
    if (c != ' ' && c != '\r' && c != '>') kept += c;
  }
  EXPECT_GE(kept.size(), 300u);
  EXPECT_LT(kept.size(), 300u + 42u);  // whole copies of the three frames
  // Together the three checks leave one size: seven copies make 294, too few, and eight make 336.
  EXPECT_EQ(kept.size() % 42, 0u);
  EXPECT_EQ(kept.substr(0, 42), "430301017104204301330000000043074100000000");
}

}  // namespace
