/*
 * Runs DetectInterface and SendCommand on a simulated machine with a scripted chip on its first
 * serial port, and checks what they return, print, log and leave in the globals. A test first
 * scripts the answers with On or SendAt, then makes the call, which sends a command and waits for
 * the prompt ">" or a deadline. Answers come back in ElmReply, run together, and in ElmReplyLines,
 * line by line; Elm327Family is set by detection and in turn decides how long a search may last
 * and which error words are known. Deadlines are seconds of the minute on the simulated clock, so
 * the start time given to a fixture fixes the waits expected. The readers of finished replies are
 * tested on strings set by hand.
 */
#include "elm/link.h"

#include <gtest/gtest.h>

#include "base/settings.h"
#include "pc/api.h"
#include "serial/serial.h"
#include "support/fake_host.h"
#include "support/machine_fixture.h"
#include "support/scripted_elm.h"

namespace {

using testing_support::MachineTest;
using testing_support::ScriptedElm;

// The time of day at power-on; a third into the second, as a wait seldom starts on
// the second's edge.
pc::MachineConfig At(int h, int m, int s) {
  pc::MachineConfig c;
  // At(12, 0, 10) gives 43210.3 s since midnight. The 0.3 s makes a wait of n seconds last n -
  // 0.3, because a deadline falls where its second begins.
  c.time_of_day = pc::Seconds(h * 3600 + m * 60 + s) + pc::Milliseconds(300);
  return c;
}

// The base class builds machine_ before elm_ is attached to it, and the port is open before a test
// body runs. A test that needs another start time derives from this class, since the clock is set
// in the constructor.
class LinkTest : public MachineTest {
 protected:
  explicit LinkTest(pc::MachineConfig config = At(12, 0, 10)) : MachineTest(std::move(config)), elm_(machine_) {
    machine_.uart(0).Plug(&elm_);
    SerialOpen(0, kBaud9600, kParityNone, kDataBits8, kStopBits1, kFlowNone);
  }
  // To be called before the code under test, which writes to DebugLog once DebugMode is on.
  void DebugOn() {
    DebugMode = true;
    pc::Rewrite(DebugLog, "obd.log");
  }
  // Closes the log before reading it from the fake host, so call it once, after the last step that
  // may write to the log.
  std::string Log() {
    pc::Close(DebugLog);
    return host_.files["obd.log"];
  }
  // Whole seconds since midnight, modulo 60: 43210.3 s gives 43210, and so second 10.
  int SecondNow() const { return static_cast<int>(machine_.TimeOfDay().ns / 1000000000 % 60); }

  ScriptedElm elm_;
};

// A machine of its own for each case of a table, the chip on COM1.
struct FreshLink {
  // The members are built in the order they are declared: the machine needs the host and the chip
  // needs the machine, so that order must stay. The machine is made current before SerialOpen,
  // which takes no machine as an argument.
  FreshLink() : m(&host, At(12, 0, 10)), elm(m) {
    m.MakeCurrent();
    ResetSystemGlobals();
    m.uart(0).Plug(&elm);
    SerialOpen(0, kBaud9600, kParityNone, kDataBits8, kStopBits1, kFlowNone);
  }
  testing_support::FakeHost host;
  pc::Machine m;
  ScriptedElm elm;
};

// The deadline is the present second plus n, modulo 60: 57 + 4 = 61 gives 1, and 59 + 60 = 119
// gives 59 again. It counts as reached when the clock shows that very second, not a later number:
// at second 57 a deadline of 1 is still ahead. A wait of 0 or 60 is therefore reached at once.
TEST(Deadline, SecondOfTheMinute) {
  testing_support::FakeHost host;
  struct Case {
    int now, n, want;
  } cases[] = {{10, 4, 14}, {55, 4, 59}, {57, 4, 1}, {58, 5, 3}, {59, 60, 59}, {0, 0, 0}, {55, 5, 0}};
  for (const Case& c : cases) {
    pc::Machine m(&host, At(8, 30, c.now));
    m.MakeCurrent();
    EXPECT_EQ(DeadlineSecond(static_cast<int16_t>(c.n)), c.want) << "at second " << c.now << " n=" << c.n;
    EXPECT_EQ(DeadlineReached(static_cast<int8_t>(c.want)), c.want == c.now) << c.now;
  }
}

// Console and log differ on purpose: the console lines are indented and end in a line feed, the
// log lines end in "\r\n", and the log alone has the Result part, which starts at the chip's name.
// Each carriage return of the answer shows as one star, so the echo and its three returns read
// "ATZ***".
TEST_F(LinkTest, TypicalAnswerWithDebugShowsControlsAsStars) {
  elm_.On("ATZ", "ATZ\r\r\rELM327 v1.5\r\r>");
  elm_.On("ATE0", "ATE0\rOK\r\r>");
  DebugOn();
  EXPECT_TRUE(DetectInterface());
  EXPECT_EQ(elm_.received, "ATZ\rATE0\r");
  EXPECT_EQ(host_.console,
            "  DEBUG: Response to ATZ command received.\n"
            "  DEBUG: Response was \"ATZ***ELM327 v1.5**>\"\n"
            "  DEBUG: Response to ATZ command was as expected.\n"
            "  DEBUG: Response to ATE0 command received.\n");
  EXPECT_EQ(Log(),
            "DEBUG: Response to ATZ command received.\r\n"
            "DEBUG: Response was \"ATZ***ELM327 v1.5**>\"\r\n"
            "DEBUG: Response to ATZ command was as expected.  Result=\"ELM327 v1.5**>\"\r\n"
            "  DEBUG: Response to ATE0 command received.\r\n");
}

TEST_F(LinkTest, WithoutDebugNothingIsWritten) {
  elm_.On("ATZ", "ELM327 v1.5\r>");
  elm_.On("ATE0", "OK\r>");
  EXPECT_TRUE(DetectInterface());
  EXPECT_EQ(host_.console, "");
  EXPECT_TRUE(host_.files.empty());
}

// The name decides whether a chip is found, the prompt whether there is a warning. A name without
// a prompt is found but warned about, and a prompt without a name is neither. ATE0 goes out after
// a name was seen, so the chip receives two lines when found and one when not.
TEST_F(LinkTest, DetectionOutcomes) {
  struct Case {
    const char* what;
    std::string atz;   // empty: no answer
    std::string ate0;  // empty: no answer
    bool found;
    bool warning;
  } cases[] = {
      {"identification after other text", "junk ELM323 v2.0\r>", "OK\r>", true, false},
      {"prompt without identification", "?\r>", "OK\r>", false, false},
      {"no answer at all", "", "", false, true},
      {"identification without prompt", "ELM327 v1.5\r", "OK\r>", true, true},
      {"ATE0 never answered", "ELM327 v1.5\r>", "", true, true},
      {"lower case is not the chip", "elm327\r>", "OK\r>", false, false},
  };
  for (const Case& c : cases) {
    FreshLink link;
    testing_support::FakeHost& host = link.host;
    pc::Machine& m = link.m;
    ScriptedElm& elm = link.elm;
    // An empty string leaves the command without a script, so the chip stays silent and the wait
    // runs into its deadline.
    if (!c.atz.empty()) elm.On("ATZ", c.atz);
    if (!c.ate0.empty()) elm.On("ATE0", c.ate0);
    EXPECT_EQ(DetectInterface(), c.found) << c.what;
    bool warned = host.console.find("  Warning: Timeout during ELM32x detection.\n") != std::string::npos;
    EXPECT_EQ(warned, c.warning) << c.what;
    m.RunUntil(m.Now() + pc::Milliseconds(50));  // the last command still on the wire
    EXPECT_EQ(elm.lines.size(), c.found ? 2u : 1u) << c.what;
  }
}

// Only a chip of the ELM327 family is read as one that may speak CAN; the older chips
// are read as they always were.
TEST(Detection, TheChipFamilyFromItsName) {
  // A name further on counts even when another stands before it: "ELM320 compatible" followed by
  // "ELM327" is of the family. ELM329 belongs to it and ELM326 does not, so the last digit is
  // compared with certain values and not with a range. "ELM32" cut off before that digit is found,
  // but without the family.
  struct Case {
    const char* atz;
    bool found, family;
  } cases[] = {
      {"ELM327 v1.5\r>", true, true},   {"ATZ\r\rOBDII by clone\rELM327 v2.1\r\r>", true, true},
      {"ELM329 v2.2\r>", true, true},   {"ATZ\r\rELM320 compatible\rELM327 v1.5\r>", true, true},
      {"ELM323 v2.0\r>", true, false},  {"ELM322 v1.1\r>", true, false},
      {"ELM320 v2.0\r>", true, false},  {"ELM32", true, false},
      {"ELM326 v1.0\r>", true, false},  {"ATZ\r\rELM326 v2.0\r\r>", true, false},
      {"elm327 v1.5\r>", false, false}, {"?\r>", false, false},
  };
  for (const Case& c : cases) {
    FreshLink link;
    ScriptedElm& elm = link.elm;
    elm.On("ATZ", c.atz);
    elm.On("ATE0", "OK\r>");
    EXPECT_EQ(DetectInterface(), c.found) << c.atz;
    EXPECT_EQ(Elm327Family, c.family) << c.atz;
  }
}

TEST_F(LinkTest, TimeoutInTheResetSkipsTheWaitForATE0) {
  elm_.On("ATZ", "ELM327 v1.5\r");
  elm_.On("ATE0", "OK\r>");
  DebugOn();
  pc::Time start = machine_.Now();
  // From 10.3 s the wait for ATZ ends at second 14, after 3.7 s. A second wait of the same kind
  // would bring the total to 7.7 s.
  EXPECT_TRUE(DetectInterface());
  // One deadline only: the answer to ATE0 is not waited for.
  EXPECT_LT(machine_.Now() - start, pc::Seconds(5));
  std::string log = Log();
  EXPECT_NE(log.find("  DEBUG: Response to ATE0 command never came.\r\n"), std::string::npos);
  // The first and the last place found are the same, so the warning is not printed twice.
  EXPECT_EQ(host_.console.find("Warning: Timeout"), host_.console.rfind("Warning: Timeout"));
  // ATE0 is sent without waiting for its answer and may still be on the wire. Its five characters
  // take about 5 ms at 9600 baud.
  machine_.RunUntil(machine_.Now() + pc::Milliseconds(50));
  EXPECT_EQ(elm_.lines, (std::vector<std::string>{"ATZ", "ATE0"}));
}

// The old bytes hold both a name and a prompt. Left in the ring, they would end the wait at once
// and report a chip that did not answer.
TEST_F(LinkTest, StaleBytesBeforeTheResetAreDiscarded) {
  elm_.SendAt(machine_.Now(), "ELM32 stale >");
  machine_.RunUntil(machine_.Now() + pc::Milliseconds(50));
  elm_.On("ATZ", "?\r>");
  DebugOn();
  EXPECT_FALSE(DetectInterface());
  EXPECT_NE(host_.console.find("Response was \"?*>\""), std::string::npos) << host_.console;
}

// The name starts at character 301, beyond the 255 kept, so it is not found. The prompt is still
// noticed although there is no room to store it.
TEST_F(LinkTest, LongAnswerKeepsItsFirst255) {
  elm_.On("ATZ", std::string(300, 'x') + "ELM327\r>");
  elm_.On("ATE0", "OK\r>");
  EXPECT_FALSE(DetectInterface());
  EXPECT_EQ(host_.console, "");  // the prompt still ended the wait: no time-out
}

class LateLinkTest : public LinkTest {
 protected:
  LateLinkTest() : LinkTest(At(12, 0, 58)) {}
};

TEST_F(LateLinkTest, DetectionDeadlineWrapsPastTheMinute) {
  EXPECT_FALSE(DetectInterface());
  // 58 + 4 = 62, which is second 2 of the next minute.
  EXPECT_EQ(SecondNow(), 2);
}

class WrapSendTest : public LinkTest {
 protected:
  WrapSendTest() : LinkTest(At(12, 0, 57)) {}
};

TEST_F(WrapSendTest, CommandDeadlineWrapsPastTheMinute) {
  EXPECT_FALSE(SendCommand("01 01"));
  // A command is given five seconds where detection has four: 57 + 5 = 62, again second 2.
  EXPECT_EQ(SecondNow(), 2);
}

// Blanks, carriage returns and line feeds are dropped before the 255 characters are counted. In
// the last case the reply is full when the prompt comes, and the prompt still ends the wait with
// success.
TEST_F(LinkTest, SendCommandCollectsTheAnswer) {
  struct Case {
    const char* what;
    std::string command, answer, reply;
  } cases[] = {
      {"hex pairs run together", "01 01", "41 01 83 07 65 04 \r\r>", "410183076504"},
      // A line feed left in shifted the frames: codes the car does not have.
      {"line feeds go as carriage returns do", "03", "43 01 33 00 00 00 00\r\n\r\n>", "43013300000000"},
      {"line feeds alone go too", "03", "\n43 01 33 00 00 00 00\n>", "43013300000000"},
      {"only the prompt", "04", ">", ""},
      {"error words lose their blanks", "03", "NO DATA\r\r>", "NODATA"},
      {"more than 255 kept characters", "03", std::string(300, 'A') + ">", std::string(255, 'A')},
      {"a prompt inside a long answer still ends it", "01 01", std::string(255, 'B') + " >rest", std::string(255, 'B')},
  };
  for (const Case& c : cases) {
    elm_.On(c.command, c.answer);
    EXPECT_TRUE(SendCommand(c.command)) << c.what;
    EXPECT_EQ(ElmReply.ToStd(), c.reply) << c.what;
    // Lets bytes behind the prompt, such as "rest", arrive before the next case sends its command.
    machine_.RunUntil(machine_.Now() + pc::Milliseconds(300));
  }
}

TEST_F(LinkTest, EmptyCommandSendsOnlyTheCarriageReturn) {
  elm_.On("", "OK\r>");
  EXPECT_TRUE(SendCommand(""));
  EXPECT_EQ(elm_.received, "\r");
  EXPECT_EQ(ElmReply.ToStd(), "OK");
}

// The deadline is second 15 whatever the fraction at the start, so from 10.3 s the wait is about
// 4.7 s. Starting on the edge of a second would give the full five.
TEST_F(LinkTest, NoAnswerTimesOutBetweenFourAndFiveSeconds) {
  pc::Time start = machine_.Now();
  EXPECT_FALSE(SendCommand("01 01"));
  pc::Time took = machine_.Now() - start;
  EXPECT_GE(took, pc::Seconds(4));
  EXPECT_LE(took, pc::Seconds(5));
  EXPECT_TRUE(ElmReply.Empty());
}

// False does not mean an empty ElmReply: the part that came stays there, so a caller has to look
// at the return value before reading the reply as whole.
TEST_F(LinkTest, AnswerCutOffAtTheDeadlineKeepsWhatArrived) {
  elm_.On("03", {{"43 01 33", pc::Milliseconds(10)}});
  EXPECT_FALSE(SendCommand("03"));
  EXPECT_EQ(ElmReply.ToStd(), "430133");
}

TEST_F(LinkTest, APromptInTheRingInTheDeadlineSecondIsTaken) {
  // The prompt lands just after the deadline second has begun: it is there when the
  // wait first sees that second.
  const int64_t second_ns = machine_.TimeOfDay().ns % 60000000000;
  // Brings the start of the character to half a millisecond before second 15. One character takes
  // about 1.04 ms at 9600 baud, so it is complete about half a millisecond into that second. The
  // wait must look at the ring once more before it gives up.
  const pc::Time into_deadline = pc::Seconds(15) - pc::Microseconds(500) - pc::Nanoseconds(second_ns);
  elm_.SendAt(machine_.Now() + into_deadline, ">");
  EXPECT_TRUE(SendCommand("01 01"));
  EXPECT_EQ(SecondNow(), 15);
}

TEST_F(LinkTest, LateAnswerInTheRingIsNotTakenForTheNextOne) {
  // The answer to the first request comes after its deadline; the second request must
  // not report it as its own.
  elm_.On("01 01", {{"41 01 83 07 65 04\r>", pc::Seconds(6)}});
  elm_.On("04", "44\r>");
  EXPECT_FALSE(SendCommand("01 01"));
  // The first request gives up after about 4.7 s, and three more seconds take the clock past the
  // late answer at 6 s. Its prompt then lies in the ring and would end the second request at once
  // if SendCommand did not empty the ring first.
  machine_.RunUntil(machine_.Now() + pc::Seconds(3));
  EXPECT_TRUE(SendCommand("04"));
  EXPECT_EQ(ElmReply.ToStd(), "44");
}

// The words are matched at the start of the reply, in upper case and without blanks, so "NODATA41"
// is known and "NO" is not. A reply of one character has a text of its own. A length of 0 in the
// table means the length is not checked.
TEST_F(LinkTest, ExplainErrorReply) {
  struct Case {
    std::string reply;
    bool known;
    std::string starts;
    size_t length;
  } cases[] = {
      {"?", true, "\"?\" error. This means", 0},
      {"4", true, "Invalid 1 character response", 0},
      {"NODATA", true, "\"NO DATA\". There was no response from your vehicle.", 183},
      {"NODATA41", true, "\"NO DATA\".", 183},
      {"BUSBUSY", true, "\"BUS BUSY\".", 150},
      {"BUSERROR", true, "\"BUS ERROR\".", 159},
      {"DATAERROR", true, "\"DATA ERROR\".", 214},
      {"<DATAERROR", true, "\"<DATA ERROR\".", 147},
      {"NO", false, "", 0},
      {"BUS", false, "", 0},
      {"DATA", false, "", 0},
      {"BUSINIT:...OK4101", false, "", 0},
      {"nodata", false, "", 0},
      {"4101", false, "", 0},
      {"44", false, "", 0},
  };
  for (const Case& c : cases) {
    ElmReply = Str255(c.reply);
    Str255 message = "left over";
    EXPECT_EQ(ExplainErrorReply(message), c.known) << c.reply;
    // rfind with position 0 tests whether the message begins with the text. An empty text fits any
    // message, so unknown replies are checked for an empty message further down.
    EXPECT_EQ(message.ToStd().rfind(c.starts, 0), 0u) << c.reply << ": " << message.ToStd();
    if (c.length) {
      EXPECT_EQ(message.Length(), static_cast<int>(c.length)) << c.reply;
    }
    if (!c.known) {
      EXPECT_TRUE(message.Empty()) << c.reply;
    }
    EXPECT_EQ(ElmReply.ToStd(), c.reply);
  }
  ElmReply = "BUSBUSY";
  Str255 m;
  ExplainErrorReply(m);
  EXPECT_NE(m.ToStd().find("success.  More important"), std::string::npos);
  ElmReply = "BUSERROR";
  ExplainErrorReply(m);
  EXPECT_NE(m.ToStd().find("respond respond  as expected"), std::string::npos);
}

}  // namespace

namespace {

// Each line kept ends in "\r", whichever of "\r" and "\n" ended it on the wire, and the empty
// lines between "\r" and "\n" leave nothing. This keeps the borders between units and frames,
// which ElmReply loses.
TEST_F(LinkTest, TheLinesOfAnAnswerAreKept) {
  struct Case {
    const char* what;
    std::string answer, lines;
  } cases[] = {
      {"two units", "41 01 83 07 65 04\r41 01 00 07 65 04\r\r>", "410183076504\r410100076504\r"},
      {"line feeds and empty lines go", "\r\n00A\r\n0: 43 04 01 33 02 01\r\n1: 01 71 04 20 00 00 00\r\n\r\n>",
       "00A\r0:430401330201\r1:01710420000000\r"},
      {"the search notice is a line of its own", "SEARCHING...\r43 00\r\r>", "SEARCHING...\r4300\r"},
      {"a line feed alone ends a line", "43 01 01 33\n43 00\n>", "43010133\r4300\r"},
      {"only the prompt", ">", ""},
  };
  for (const Case& c : cases) {
    elm_.On("03", c.answer);
    EXPECT_TRUE(SendCommand("03")) << c.what;
    EXPECT_EQ(ElmReplyLines.ToStd(), c.lines) << c.what;
    machine_.RunUntil(machine_.Now() + pc::Milliseconds(300));
  }
}

// The longer time depends on the reply beginning with the notice, and it is counted from the
// request, not from the notice: from 10.3 s the deadline is second 30, about 19.7 s on. In the
// last case data stands before the notice, so the usual five seconds hold and the prompt at 8 s
// comes too late.
TEST_F(LinkTest, ASearchingChipIsGivenTwentySecondsInAll) {
  struct Case {
    const char* what;
    std::string first;  // at once
    int late_at;        // seconds after the request; 0: nothing more comes
    std::string late;
    bool complete;
    std::string reply;
    int min_seconds, max_seconds;
  } cases[] = {
      {"a car found late", "SEARCHING...\r", 12, "41 01 83 07 65 04\r\r>", true, "SEARCHING...410183076504", 12, 13},
      {"no bus after a long search", "SEARCHING...\r", 15, "UNABLE TO CONNECT\r\r>", true,
       "SEARCHING...UNABLETOCONNECT", 15, 16},
      {"a search that never ends", "SEARCHING...\r", 0, "", false, "SEARCHING...", 19, 20},
      {"an answer after the twenty seconds", "SEARCHING...\r", 21, "41 01 83 07 65 04\r\r>", false, "SEARCHING...", 19,
       20},
      {"the notice inside an answer gives no more time", "41 01\rSEARCHING...\r", 8, ">", false, "4101SEARCHING...", 4,
       5},
  };
  // Without the family flag the notice would not lengthen the wait.
  Elm327Family = true;
  for (const Case& c : cases) {
    elm_.On("01 01", c.first);
    pc::Time start = machine_.Now();
    if (c.late_at) elm_.SendAt(start + pc::Seconds(c.late_at), c.late);
    EXPECT_EQ(SendCommand("01 01"), c.complete) << c.what;
    pc::Time took = machine_.Now() - start;
    EXPECT_GE(took, pc::Seconds(c.min_seconds)) << c.what;
    // The deadline is taken once the command is on the wire, a few milliseconds on.
    EXPECT_LE(took, pc::Seconds(c.max_seconds) + pc::Milliseconds(20)) << c.what;
    EXPECT_EQ(ElmReply.ToStd(), c.reply) << c.what;
    machine_.RunUntil(machine_.Now() + pc::Seconds(3));  // what comes late lands before the next case
  }
}

class WrapSearchTest : public LinkTest {
 protected:
  WrapSearchTest() : LinkTest(At(12, 0, 50)) {}
};

// The older chips do not search: a reply that begins with the notice has the five
// seconds of every request.
TEST_F(LinkTest, TheOlderChipsHaveFiveSecondsWhateverTheReply) {
  elm_.On("01 01", "SEARCHING...\r");
  elm_.SendAt(machine_.Now() + pc::Seconds(12), "41 01 83 07 65 04\r\r>");
  pc::Time start = machine_.Now();
  EXPECT_FALSE(SendCommand("01 01"));
  pc::Time took = machine_.Now() - start;
  EXPECT_GE(took, pc::Seconds(4));
  EXPECT_LE(took, pc::Seconds(5) + pc::Milliseconds(20));
  EXPECT_EQ(ElmReply.ToStd(), "SEARCHING...");
}

// 50 + 20 = 70, which is second 10 of the next minute. The first deadline, 50 + 5 = 55, must have
// been replaced for the wait to end there.
TEST_F(WrapSearchTest, TheLongerDeadlineWrapsPastTheMinute) {
  Elm327Family = true;
  elm_.On("01 01", "SEARCHING...\r");
  EXPECT_FALSE(SendCommand("01 01"));
  EXPECT_EQ(SecondNow(), 10);
}

// Because words match from the start, "ERROR" does not catch "BUSERROR" or "BUSINIT:...ERROR".
// Part of a word, such as "UNABLE" or "CAN", is not enough.
TEST_F(LinkTest, TheWordsOfLaterChipsAfterTheFirstFive) {
  struct Case {
    std::string reply;
    std::string starts;  // empty: not known
    const char* mentions;
  } cases[] = {
      {"UNABLETOCONNECT", "\"UNABLE TO CONNECT\". The ELM32x device",
       "Check that the car's switch is in the on position"},
      {"CANERROR", "\"CAN ERROR\". The ELM32x device", "try again"},
      {"BUFFERFULL", "\"BUFFER FULL\".", "ELM32x device"},
      {"STOPPED", "\"STOPPED\". The ELM32x device", "try again"},
      {"ERROR", "\"ERROR\". The ELM32x device", "try again"},
      {"FBERROR", "\"FB ERROR\". The ELM32x device", "try again"},
      {"LVRESET", "\"LV RESET\".", "ELM32x device"},
      {"ACTALERT", "\"ACT ALERT\". The ELM32x device", "try again"},
      {"UNABLETOCONNECT41", "\"UNABLE TO CONNECT\".", "ELM32x"},
      // The first five keep their own texts; shorter or other words match nothing.
      {"BUSERROR", "\"BUS ERROR\".", "Check all of your connections"},
      {"DATAERROR", "\"DATA ERROR\".", "missing bytes"},
      {"UNABLE", "", ""},
      {"CAN", "", ""},
      {"ERR94", "", ""},
      {"BUSINIT:...ERROR", "", ""},
      {"stopped", "", ""},
  };
  Elm327Family = true;
  for (const Case& c : cases) {
    ElmReply = Str255(c.reply);
    Str255 message;
    EXPECT_EQ(ExplainErrorReply(message), !c.starts.empty()) << c.reply;
    std::string m = message.ToStd();
    EXPECT_EQ(m.rfind(c.starts, 0), 0u) << c.reply << ": " << m;
    EXPECT_NE(m.find(c.mentions), std::string::npos) << c.reply << ": " << m;
    // A message of exactly 255 characters could be a longer one cut off, so the length has to stay
    // below the limit.
    EXPECT_LT(message.Length(), Str255::kMax) << c.reply;  // never cut
    EXPECT_EQ(ElmReply.ToStd(), c.reply);
  }
}

// To the older chips' readers the later words are none: the caller's own text says so.
TEST_F(LinkTest, TheOlderChipsKnowOnlyTheFirstFiveWords) {
  // The family flag is not set here, so the later words are refused, and the old content of the
  // message must be cleared as well.
  for (const char* reply :
       {"UNABLETOCONNECT", "CANERROR", "BUFFERFULL", "STOPPED", "ERROR", "FBERROR", "LVRESET", "ACTALERT"}) {
    ElmReply = reply;
    Str255 message = "left over";
    EXPECT_FALSE(ExplainErrorReply(message)) << reply;
    EXPECT_TRUE(message.Empty()) << reply;
  }
  ElmReply = "BUSERROR";
  Str255 message;
  EXPECT_TRUE(ExplainErrorReply(message));
}

// NUL and 0xFF carry nothing: the lines are without them, ElmReply keeps them for the
// records, DropNoise takes them out.
TEST_F(LinkTest, NoiseBytesStayOutOfTheLines) {
  // The length is given because the text contains NULs, at which a plain C string would end. The
  // literals are split after "\x00" and "\xFF" because a hex escape would otherwise take in the
  // digits that follow. A line holding nothing but a NUL counts as empty and is not kept.
  elm_.On("03", std::string("\x00"
                            "43 01 01 33\r\xFF"
                            "43 00\r\0\r\0>",
                            24));
  EXPECT_TRUE(SendCommand("03"));
  EXPECT_EQ(ElmReplyLines.ToStd(), "43010133\r4300\r");
  EXPECT_EQ(ElmReply.ToStd(), std::string("\x00"
                                          "43010133\xFF"
                                          "4300\0\0",
                                          16));
  // Removes the two leading and middle noise bytes and the two NULs at the end: 16 characters
  // become 12.
  DropNoise(ElmReply);
  EXPECT_EQ(ElmReply.ToStd(), "430101334300");
}

TEST(IsBusInitDone, AWakeUpThatEndedOk) {
  // The line must begin with "BUSINIT:" and end in "OK", with any dots between them. "4101OK"
  // fails on the start and "BUSINIT:..." on the end.
  for (const char* line : {"BUSINIT:...OK", "BUSINIT:.OK", "BUSINIT:OK"}) EXPECT_TRUE(IsBusInitDone(line)) << line;
  for (const char* line : {"BUSINIT:...ERROR", "BUSINIT:...", "SEARCHING...", "4101OK", ""})
    EXPECT_FALSE(IsBusInitDone(line)) << line;
}

// The notice is removed whole, with its three dots and in upper case, or the reply is left as it
// was. With two dots nothing is taken off.
TEST(StripSearchNotice, FromTheStartOnly) {
  struct Case {
    const char* reply;
    const char* want;
  } cases[] = {
      {"SEARCHING...410183076504", "410183076504"},
      {"SEARCHING...", ""},
      {"SEARCHING..", "SEARCHING.."},
      {"4101SEARCHING...", "4101SEARCHING..."},
      {"searching...4101", "searching...4101"},
  };
  for (const Case& c : cases) {
    Str255 reply = c.reply;
    StripSearchNotice(reply);
    EXPECT_EQ(reply.ToStd(), c.want) << c.reply;
  }
}

}  // namespace
