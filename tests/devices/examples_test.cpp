// The scenarios shipped in examples/: each loads, and each does to the exchanges what
// its comment says, seen as the program keeps a reply.
#include <dirent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "devices/elm_fixture.h"
#include "devices/scenario.h"
#include "host/scenario_file.h"

namespace {

// Files are named by appending straight to this string, so the closing slash has to stay; the
// exact error texts in LoadingReportsTheFile are built from it too. QUIVELAN_SOURCE_DIR must be
// defined by the build.
const std::string kExamples = std::string(QUIVELAN_SOURCE_DIR) + "/examples/";

// Gives bare file names without the directory. A directory that can't be opened gives an empty
// list and no error of its own; the count in EveryExampleLoads is what turns that into a failure.
std::vector<std::string> ExampleFiles() {
  std::vector<std::string> names;
  if (DIR* d = opendir(kExamples.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string n = e->d_name;
      // The length test comes first because size() - 5 is unsigned: for a shorter name it would
      // wrap to a huge position and substr would throw. It also leaves out a file called just
      // ".toml".
      if (n.size() > 5 && n.substr(n.size() - 5) == ".toml") names.push_back(n);
    }
    closedir(d);
  }
  // readdir promises no order; sorted, failures come out in the same order on every machine.
  std::sort(names.begin(), names.end());
  return names;
}

// A new example is picked up here without a change, but this shows only that it loads. What it
// does to the exchanges needs a case in one of the tables below.
TEST(ExamplesTest, EveryExampleLoads) {
  std::vector<std::string> names = ExampleFiles();
  // Without this floor the loop would pass over an empty list and the test would succeed having
  // loaded nothing.
  EXPECT_GE(names.size(), 20u);
  for (const std::string& n : names) {
    devices::Scenario s;
    std::string error;
    EXPECT_TRUE(host::LoadScenarioFile(kExamples + n, &s, &error)) << error;
  }
}

// The error is the path as it was given, a colon and the reason. A missing file gets the system's
// own text; the directory itself exists but is refused as not being a file, and its path keeps the
// closing slash in the message.
TEST(ExamplesTest, LoadingReportsTheFile) {
  devices::Scenario s;
  std::string error;
  EXPECT_FALSE(host::LoadScenarioFile(kExamples + "no-such-car.toml", &s, &error));
  EXPECT_EQ(error, kExamples + "no-such-car.toml: No such file or directory");
  EXPECT_FALSE(host::LoadScenarioFile(kExamples, &s, &error));
  EXPECT_EQ(error, kExamples + ": not a file");
}

// demo.toml is the built-in car written out: the same units with the same answers, but
// the freeze frame's PID 02, which only a file's car lists.
TEST(ExamplesTest, DemoFileIsTheBuiltInCar) {
  devices::Scenario file;
  std::string error;
  ASSERT_TRUE(host::LoadScenarioFile(kExamples + "demo.toml", &file, &error)) << error;
  devices::Scenario built_in = devices::DemoScenario();
  EXPECT_EQ(file.chip.identity, built_in.chip.identity);
  EXPECT_EQ(file.car.protocol, built_in.car.protocol);
  EXPECT_EQ(file.car.ignition, built_in.car.ignition);
  EXPECT_EQ(file.car.voltage, built_in.car.voltage);
  // Must stop the test when it fails: the loop takes its count from the file's units and uses the
  // same index in the built-in car. Units are matched by position, so their order in demo.toml
  // matters as well.
  ASSERT_EQ(file.car.units.size(), built_in.car.units.size());
  for (size_t i = 0; i < file.car.units.size(); i++) {
    // The fields are compared one at a time, so a field added to ControlUnit goes unchecked until
    // it gets a line here.
    const devices::ControlUnit& f = file.car.units[i];
    const devices::ControlUnit& b = built_in.car.units[i];
    SCOPED_TRACE(b.name);
    EXPECT_EQ(f.name, b.name);
    EXPECT_EQ(f.address, b.address);
    EXPECT_EQ(f.lamp, b.lamp);
    EXPECT_EQ(f.codes, b.codes);
    EXPECT_EQ(f.pending, b.pending);
    EXPECT_EQ(f.readiness, b.readiness);
    EXPECT_EQ(f.pids, b.pids);
    EXPECT_EQ(f.engine_runs, b.engine_runs);
    EXPECT_EQ(f.has_permanent, b.has_permanent);
    EXPECT_EQ(f.permanent, b.permanent);
    EXPECT_EQ(f.vin, b.vin);
    EXPECT_EQ(f.freeze_code, b.freeze_code);
    EXPECT_EQ(f.freeze, b.freeze);
    EXPECT_EQ(f.has_readiness_after_clear, b.has_readiness_after_clear);
    EXPECT_EQ(f.negative, b.negative);
  }
}

// One command and what is expected back. The reply is a std::string so that the tables can join it
// from pieces such as kInit + kStatus.
struct Step {
  const char* command;
  std::string reply;  // as the program keeps it: no blanks, carriage returns or prompt
  // Kept apart from the reply because some cases differ in nothing else: cut-answer.toml gives the
  // full text of demo.toml, but no prompt after it.
  bool prompt = true;
  // How long Exchange may take. The cases that end in kUnable raise it to 10 seconds.
  pc::Time limit = pc::Seconds(5);
};

// The exchanges must not be empty: the test looks at the first one before it sends anything.
struct ExampleCase {
  const char* file;
  std::vector<Step> exchanges;  // after ATZ and ATE0, unless the first is ATZ
  // Handed to Plug together with the scenario; elm327-can.toml is the one case that changes it.
  BaudCode baud = kBaud9600;
};

// GoogleTest finds this when it prints a parameter, so a failure names the example's file.
std::ostream& operator<<(std::ostream& os, const ExampleCase& c) { return os << c.file; }

// ElmTest already brings the GoogleTest base class, so the parameter comes from
// WithParamInterface; TestWithParam would bring that base a second time.
class ExampleRunTest : public testing_support::ElmTest, public ::testing::WithParamInterface<ExampleCase> {
 protected:
  // What the program would keep of an answer, and whether it ended in the prompt.
  static std::string Kept(const std::string& answer, bool* prompt) {
    // Works on two views of the answer: the prompt is looked for in the raw text, since an answer
    // that fills all 255 characters has lost its '>' from the kept one.
    std::string kept;
    for (char c : answer) {
      // Blanks and carriage returns take up no room in the 255. A line feed is not dropped and
      // would show up in the comparison.
      if (c != ' ' && c != '\r' && kept.size() < 255) kept += c;
    }
    *prompt = !answer.empty() && answer.back() == '>';
    // Takes off the prompt only if it still fitted. The 54 codes make 252 characters, so '>' is
    // kept as the 253rd and removed here; the 63 codes make 294, and the text was full before '>'
    // came.
    if (!kept.empty() && kept.back() == '>') kept.pop_back();
    return kept;
  }
};

// The car is plugged in once and the steps run in order against it, so what one step does is there
// for the next: a fault on the first request is over by the second, and codes cleared by 04 are
// gone from a later 03. A mismatch doesn't end the case, so the steps after it are still reported.
TEST_P(ExampleRunTest, DoesWhatItSays) {
  const ExampleCase& c = GetParam();
  devices::Scenario s;
  std::string error;
  ASSERT_TRUE(host::LoadScenarioFile(kExamples + c.file, &s, &error)) << error;
  Plug(s, c.baud);
  // Turning the echo off keeps the command out of the replies. A case that starts with ATZ is
  // about the answer to the reset itself, which Prepare would use up.
  if (std::string(c.exchanges[0].command) != "ATZ") Prepare({"ATZ", "ATE0"});
  for (const Step& e : c.exchanges) {
    bool prompt = false;
    std::string kept = Kept(Exchange(e.command, e.limit), &prompt);
    EXPECT_EQ(kept, e.reply) << e.command;
    EXPECT_EQ(prompt, e.prompt) << e.command;
  }
}

// The answers of both units to 01 01, one after the other. In the byte after 4101 the top bit is
// the lamp and the rest the number of codes: 84 is the lamp with 4 codes, 01 is one code without
// it.
const std::string kStatus = "410184076504410101000000";
// Three messages of 14 characters: 43 and room for three codes, filled up with zeros. The first
// unit's four codes need two messages (0301 0171 0420, then 0133), the second unit's 0741 takes
// the third.
const std::string kCodes = "430301017104204301330000000043074100000000";
// Stands before the first answer that really comes from the bus and not before later ones. The
// chip's blanks are missing because Kept drops them.
const std::string kInit = "BUSINIT:...OK";
// In can-ignition-off.toml every request gets this again: a search that failed is repeated for the
// next request.
const std::string kUnable = "SEARCHING...UNABLETOCONNECT";

// Sends 01 01, 03 and 04 twice each: the first of a pair gets the fault's reply, the second the
// car's real answer. The start of the bus therefore shows only in the second 01 01. The last 03
// proves that the clear worked, with one message without codes from each of the two units. The
// prompt argument applies to the faulted steps alone.
std::vector<Step> FirstOfEachGives(const std::string& reply, bool prompt = true) {
  return {{"01 01", reply, prompt},
          {"01 01", kInit + kStatus},
          {"03", reply, prompt},
          {"03", kCodes},
          {"04", reply, prompt},
          {"04", "4444"},
          {"03",
           "43000000000000"
           "43000000000000"}};
}

// Builds the service 03 answer to codes numbered from 0100 upwards, three to a message. Frames(4)
// is 43010001010102 and then 43010300000000. The numbers count in decimal, so 0109 is followed by
// 0110, and no count gives an empty string, not an empty message.
std::string Frames(int codes) {
  std::string s;
  for (int i = 0; i < codes; i += 3) {
    s += "43";
    for (int k = i; k < i + 3; k++) s += k < codes ? "0" + std::to_string(100 + k) : "0000";
  }
  return s;
}

INSTANTIATE_TEST_SUITE_P(
    Examples, ExampleRunTest,
    ::testing::Values(
        ExampleCase{"demo.toml", {{"01 01", kInit + kStatus}, {"03", kCodes}, {"04", "4444"}}},
        ExampleCase{"timeout.toml", FirstOfEachGives("", false)},
        ExampleCase{"empty-answer.toml", FirstOfEachGives("")}, ExampleCase{"no-data.toml", FirstOfEachGives("NODATA")},
        ExampleCase{"bus-busy.toml", FirstOfEachGives("BUSBUSY")},
        ExampleCase{"bus-error.toml", FirstOfEachGives("BUSERROR")},
        ExampleCase{"data-error.toml", FirstOfEachGives("DATAERROR")},
        ExampleCase{"crc-error.toml", FirstOfEachGives("<DATAERROR")},
        ExampleCase{"not-understood.toml", FirstOfEachGives("?")},
        ExampleCase{"cut-answer.toml",
                    {{"01 01", kInit + kStatus, false}, {"03", kCodes, false}, {"04", "4444", false}}},
        ExampleCase{"late-answer.toml", {{"01 01", kInit, false}}},
        ExampleCase{"wrong-length.toml",
                    {{"01 01", "4101"}, {"01 01", kInit + kStatus}, {"03", "43030101"}, {"04", "4"}}},
        ExampleCase{"unknown-reply.toml",
                    {{"01 01", "7F0112"}, {"01 01", kInit + kStatus}, {"03", "7F0312"}, {"04", "7F0422"}}},
        ExampleCase{"ignition-off.toml", {{"01 01", "NODATA"}, {"03", "NODATA"}, {"04", "NODATA"}}},
        ExampleCase{"lamp-no-codes.toml", {{"01 01", kInit + "410180076504"}, {"03", "43000000000000"}}},
        ExampleCase{"no-codes.toml", {{"01 01", kInit + "410100076504"}}},
        ExampleCase{"codes-30.toml",
                    {{"01 01", kInit + "410195076504"
                                       "410109000000"}}},
        ExampleCase{"codes-54.toml", {{"01 01", kInit + "4101B6076504"}, {"03", Frames(54)}}},
        ExampleCase{"codes-63.toml", {{"01 01", kInit + "4101BF076504"}, {"03", Frames(63).substr(0, 255)}}},
        ExampleCase{"no-interface.toml", {{"ATZ", "ATZ", false}}},
        ExampleCase{"other-device.toml", {{"ATZ", "ATZOBD-LINKINTERFACEv1.0"}}},
        ExampleCase{"elm327-can.toml",
                    {{"01 01", "SEARCHING..." + kStatus}, {"03", "00A0:4304030101711:0420013343010741"}},
                    kBaud38400},
        ExampleCase{"can-two-codes.toml",
                    {{"01 01", "SEARCHING...410182076504"},
                     {"03", "430201330201"},
                     {"04", "44"},
                     {"01 01", "410100076504"},
                     {"03", "4300"}}},
        ExampleCase{"can-five-codes.toml",
                    {{"01 01", "SEARCHING...410185076504"}, {"03", "00C0:4305013302011:017104200301"}, {"04", "44"}}},
        ExampleCase{"can-two-units.toml",
                    {{"01 01", "SEARCHING...410182076504410101000000"},
                     {"03", "43020301042043010741"},
                     {"04", "4444"},
                     {"03", "43004300"}}},
        ExampleCase{"can-ignition-off.toml",
                    {{"01 01", kUnable, true, pc::Seconds(10)},
                     {"03", kUnable, true, pc::Seconds(10)},
                     {"04", kUnable, true, pc::Seconds(10)}}}));

// The clones, byte for byte from power-up, as they would come down the line: their
// echo, line ends and case are what the examples are about.
struct WireStep {
  // A command and the whole raw answer, with echo, line ends and prompt included.
  const char* command;
  const char* answer;
  // clone-slow-reset.toml cuts this to 2.4 seconds for its first ATZ. The wait then ends with only
  // the echo received, and the rest of that answer arrives during the next exchange.
  pc::Time limit = pc::Seconds(10);
};

// Nothing is sent ahead of these exchanges, so each case has to do its own ATZ and ATE0.
struct WireCase {
  const char* file;
  std::vector<WireStep> exchanges;
};

std::ostream& operator<<(std::ostream& os, const WireCase& c) { return os << c.file; }

// Adds nothing to ElmTest; it exists because a fixture takes a single parameter type, and these
// cases are not ExampleCases.
class ExampleWireTest : public testing_support::ElmTest, public ::testing::WithParamInterface<WireCase> {};

// Compares without Kept, so each blank, carriage return and line feed counts. Both sides pass
// through Visible and are compared in the same form.
TEST_P(ExampleWireTest, AnswersByteForByte) {
  const WireCase& c = GetParam();
  devices::Scenario s;
  std::string error;
  ASSERT_TRUE(host::LoadScenarioFile(kExamples + c.file, &s, &error)) << error;
  Plug(s);
  for (const WireStep& e : c.exchanges) {
    EXPECT_EQ(testing_support::Visible(Exchange(e.command, e.limit)), testing_support::Visible(e.answer)) << e.command;
  }
}

// With headers on, a CAN line also shows the length byte and the zeros that fill the frame to
// eight bytes: 06 43 02 01 33 02 34 00. On the ISO bus the last byte is the sum of those before
// it, cut to eight bits: 48 6B 10 44 add up to 107, so 07 is sent. A change to an answer's bytes
// there has to change that sum as well.
INSTANTIATE_TEST_SUITE_P(
    Clones, ExampleWireTest,
    ::testing::Values(
        WireCase{"clone-headers.toml",
                 {{"ATZ", "ATZ\r\n\r\n\r\nELM327 v1.5\r\n\r\n>"},
                  {"ATE0", "ATE0\r\nOK\r\n\r\n>"},
                  {"01 01", "SEARCHING...\r\n7E8 06 41 01 82 07 65 04 00\r\n\r\n>"},
                  {"03", "7E8 06 43 02 01 33 02 34 00\r\n\r\n>"},
                  {"ATH0", "OK\r\n\r\n>"},
                  {"03", "43 02 01 33 02 34\r\n\r\n>"},
                  {"ATL0", "OK\r\r>"},
                  {"ATH1", "OK\r\r>"},
                  {"04", "7E8 01 44 00 00 00 00 00 00\r\r>"},
                  {"03", "7E8 02 43 00 00 00 00 00 00\r\r>"}}},
        WireCase{
            "clone-headers-29bit.toml",
            {{"ATZ", "ATZ\r\r\rELM327 v2.1\r\r>"},
             {"ATE0", "ATE0\rOK\r\r>"},
             {"01 01", "SEARCHING...\r18 DA F1 10 06 41 01 84 07 65 04 00\r18 DA F1 18 06 41 01 01 00 00 00 00\r\r>"},
             {"03",
              "18 DA F1 10 10 0A 43 04 03 01 01 71\r18 DA F1 10 21 04 20 01 33 00 00 00\r"
              "18 DA F1 18 04 43 01 07 41 00 00 00\r\r>"},
             {"04", "18 DA F1 10 01 44 00 00 00 00 00 00\r18 DA F1 18 01 44 00 00 00 00 00 00\r\r>"}}},
        WireCase{"clone-headers-iso.toml",
                 {{"ATZ", "ATZ\r\r\rELM327 v1.5\r\r>"},
                  {"ATE0", "ATE0\rOK\r\r>"},
                  {"01 01", "SEARCHING...\r48 6B 10 41 01 82 07 65 04 F7\r\r>"},
                  {"03", "48 6B 10 43 01 33 02 34 00 00 70\r\r>"},
                  {"04", "48 6B 10 44 07\r\r>"}}},
        WireCase{"clone-echo.toml",
                 {{"ATZ", "ATZ\r\r\rELM327 v1.5\r\r>"},
                  {"ATE0", "ATE0\rOK\r\r>"},
                  {"01 01", "01 01\rSEARCHING...\r41 01 82 07 65 04\r\r>"},
                  {"03", "03\r43 02 01 33 02 34\r\r>"},
                  {"04", "04\r44\r\r>"},
                  {"ATE1", "ATE1\rOK\r\r>"}}},
        WireCase{"clone-echo-refused.toml",
                 {{"ATZ", "ATZ\r\r\rELM327 v1.5\r\r>"},
                  {"ATE0", "ATE0\r?\r\r>"},
                  {"01 01", "01 01\rSEARCHING...\r41 01 82 07 65 04\r\r>"},
                  {"03", "03\r43 02 01 33 02 34\r\r>"},
                  {"04", "04\r44\r\r>"}}},
        WireCase{"clone-lowercase.toml",
                 {{"ATZ", "ATZ\r\r\rELM327 v1.5\r\r>"},
                  {"ATE0", "ATE0\rOK\r\r>"},
                  {"01 01", "SEARCHING...\r41 01 82 07 65 04\r\r>"},
                  {"03", "43 02 01 3a 0a 0f\r\r>"},
                  {"ATH1", "OK\r\r>"},
                  {"03", "7e8 06 43 02 01 3a 0a 0f 00\r\r>"},
                  {"ATH0", "OK\r\r>"},
                  {"04", "44\r\r>"}}},
        WireCase{"clone-slow-reset.toml",
                 {{"ATZ", "ATZ\r", pc::Milliseconds(2400)},
                  {"ATZ", "\r\rOBDII to RS232 v1.5\rELM327 v1.5\r\r>"},  // the first one's, late
                  {"ATE0", "ATE0\rOK\r\r>"},
                  {"03", "SEARCHING...\r43 02 01 33 02 34\r\r>"}}},
        WireCase{"can-unit-refuses.toml",
                 {{"ATZ", "ATZ\r\r\rELM327 v1.5\r\r>"},
                  {"ATE0", "ATE0\rOK\r\r>"},
                  {"01 01", "SEARCHING...\r41 01 81 07 65 04\r41 01 01 00 00 00\r\r>"},
                  {"03", "43 01 01 33\r7F 03 12\r\r>"},
                  {"04", "44\r7F 04 22\r\r>"},
                  {"03", "43 00\r7F 03 12\r\r>"},
                  {"ATH1", "OK\r\r>"},
                  {"03", "7E8 02 43 00 00 00 00 00 00\r7E9 03 7F 03 12 00 00 00 00\r\r>"}}}));

}  // namespace
