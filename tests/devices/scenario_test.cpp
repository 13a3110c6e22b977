/*
 * Hands scenario texts to ParseScenario and checks both ways it can end: a refusal, with its exact
 * message, or a Scenario whose fields hold what the text said. The refusals are mostly one table
 * run through a single parameterized test, and texts too large for a table are built in a test of
 * their own. The accepted texts are checked field by field, and several tests then parse an almost
 * empty text into the same Scenario to show that the defaults come back. The built-in car and the
 * reading of a single trouble code are tested directly. No test depends on another.
 */
#include "devices/scenario.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>

namespace {

using devices::FaultKind;
using devices::ParseScenario;
using devices::Protocol;
using devices::Scenario;

// A text that must be refused. It is a C string, so it ends at its first zero byte and can't be
// used to test one inside a file.
struct BadScenario {
  const char* text;
  const char* error;  // the whole message, or its start when it ends in "..."
};

// Makes a failing case show the scenario text itself.
std::ostream& operator<<(std::ostream& os, const BadScenario& c) { return os << c.text; }

class ScenarioErrorTest : public ::testing::TestWithParam<BadScenario> {};

// The text is always parsed under the name car.toml, which is why each expected message starts
// with it.
TEST_P(ScenarioErrorTest, RefusedWithFileLineAndReason) {
  const BadScenario& c = GetParam();
  Scenario s;
  std::string error;
  ASSERT_FALSE(ParseScenario(c.text, "car.toml", &s, &error));
  std::string want = c.error;
  // An error of just "..." is not taken as a start: with the dots removed nothing would be left,
  // and any message would match.
  if (want.size() > 3 && want.substr(want.size() - 3) == "...") {
    // What remains still holds the file and the line, so "car.toml:1: ..." fixes the place and
    // leaves only the reason open.
    want.resize(want.size() - 3);
    EXPECT_EQ(error.substr(0, want.size()), want) << error;
  } else {
    EXPECT_EQ(error, want);
  }
}

// Lines count from 1, and an error about a whole table names its header's line. For the depth, an
// opening bracket or brace counts as well as a key: x = {a={a={a={a=1}}}} is x, four braces and
// four keys, nine levels. Texts of exactly eight levels are still refused, but for an unknown key,
// which shows that they got past the depth check. Entries with "Error while parsing" hold the TOML
// parser's own words and change when its wording does.
INSTANTIATE_TEST_SUITE_P(
    Errors, ScenarioErrorTest,
    ::testing::Values(
        BadScenario{"[chip\nbaud = 9600\n", "car.toml:1: ..."},
        BadScenario{"# a car\n[car]\nignition = \"yes\"\n", "car.toml:3: 'ignition' must be true or false"},
        BadScenario{"[chip]\nbaud = \"fast\"\n", "car.toml:2: 'baud' must be an integer"},
        BadScenario{"[chip]\nbaud = 50\n", "car.toml:2: 'baud' must be from 110 to 115200"},
        BadScenario{"[chip]\nreset_time = -1\n", "car.toml:2: 'reset_time' must be from 0 to 600"},
        BadScenario{"[chip]\nsearch_fail_time = \"long\"\n", "car.toml:2: 'search_fail_time' must be a number"},
        BadScenario{"[chip]\nanswer_time = \"soon\"\n", "car.toml:2: 'answer_time' must be a number"},
        BadScenario{"[car]\ncolour = \"red\"\n", "car.toml:2: unknown key 'colour' in [car]"},
        BadScenario{"engine = 1\n", "car.toml:1: unknown key 'engine' in the file"},
        BadScenario{"[car]\nprotocol = 12\n", "car.toml:2: unknown protocol 12"},
        BadScenario{"[car]\nprotocol = 0\n", "car.toml:2: unknown protocol 0"},
        BadScenario{"[car]\nprotocol = \"CAN 11/125\"\n", "car.toml:2: unknown protocol 'CAN 11/125'"},
        BadScenario{"[car]\nunit = 3\n", "car.toml:2: 'unit' must be a list of tables: [[car.unit]]"},
        BadScenario{"[[car.unit]]\ncodes = [\"P0301\",\n  \"X0123\"]\n", "car.toml:3: not a trouble code: 'X0123'"},
        BadScenario{"[[car.unit]]\ncodes = [\"P0000\"]\n", "car.toml:2: P0000 is the filler of service 03, not a code"},
        BadScenario{"[[car.unit]]\ncodes = \"P0301\"\n",
                    "car.toml:2: 'codes' must be a list of codes such as \"P0301\""},
        BadScenario{"[[car.unit]]\naddress = 256\n", "car.toml:2: 'address' must be from 0 to 255"},
        BadScenario{"[[car.unit]]\naddress = 0x10\n[[car.unit]]\naddress = 0x10\n",
                    "car.toml:3: two units at address 16"},
        BadScenario{"[[car.unit]]\nreadiness = [1, 2]\n",
                    "car.toml:2: 'readiness' must have 3 bytes (B, C and D of PID 01)"},
        BadScenario{"[[car.unit]]\npids = { \"0X\" = [1] }\n", "car.toml:2: PID '0X' must be two hexadecimal digits"},
        BadScenario{"[[car.unit]]\npids = { \"01\" = [1] }\n",
                    "car.toml:2: PID 01 is answered from the unit's codes and PIDs"},
        BadScenario{"[[car.unit]]\npids = { \"0C\" = \"1A F\" }\n",
                    "car.toml:2: 'PID 0C' must be pairs of hexadecimal digits"},
        BadScenario{"[[fault]]\nrequest = \"03\"\nkind = \"bogus\"\n", "car.toml:3: unknown fault 'bogus'"},
        BadScenario{"[chip]\nheaders = 1\n", "car.toml:2: 'headers' must be true or false"},
        BadScenario{"[chip]\nate0 = \"off\"\n", "car.toml:2: 'ate0' must be \"obeyed\", \"ignored\" or \"refused\""},
        BadScenario{"[chip]\nbanner = \"two\\nlines\"\n", "car.toml:2: 'banner' must be one line of text without '>'"},
        BadScenario{"[chip]\nbanner = \"ready>\"\n", "car.toml:2: 'banner' must be one line of text without '>'"},
        BadScenario{"[chip]\nnoise = \"loud\"\n",
                    "car.toml:2: 'noise' must be \"none\", \"before_prompt\" or \"after_lines\""},
        BadScenario{"[chip]\nnoise_byte = 0x20\n", "car.toml:2: 'noise_byte' must be 0x00 or 0xFF"},
        BadScenario{"[[car.unit]]\nnegative = { \"3\" = 0x12 }\n",
                    "car.toml:2: service '3' must be two hexadecimal digits"},
        BadScenario{"[[car.unit]]\nnegative = { \"03\" = 300 }\n",
                    "car.toml:2: 'response code of service 03' must be from 0 to 255"},
        BadScenario{"[[car.unit]]\nnegative = [3]\n", "car.toml:2: 'negative' must be a table"},
        // The characters that throw the TOML parser into undefined behaviour.
        BadScenario{"[chip]\n# caf\xC3\xA9\nidentity = \"x\"\n", "car.toml:2: only ASCII characters are allowed"},
        BadScenario{"\xCF\xBB"
                    "2'",
                    "car.toml:1: only ASCII characters are allowed"},
        BadScenario{"[chip]\n[[[car.unit]\n", "car.toml:2: a table header needs a name"},
        BadScenario{"  [[ ]]\n", "car.toml:1: a table header needs a name"},
        BadScenario{"[=]\n", "car.toml:1: a table header needs a name"},
        BadScenario{"[[fault]]\nkind = \"no_answer\"\n",
                    "car.toml:1: a fault needs 'request' (the command it hits, or \"*\")"},
        BadScenario{"\n[[fault]]\nrequest = \"03\"\n", "car.toml:2: a fault needs 'kind'"},
        BadScenario{"[[fault]]\nrequest = \"03\"\nkind = \"reply\"\n", "car.toml:1: a 'reply' fault needs 'text'"},
        BadScenario{"[[fault]]\nrequest = \" \"\nkind = \"empty\"\n", "car.toml:2: 'request' is empty"},
        BadScenario{"[[fault]]\nrequest = \"03\"\nkind = \"cut\"\nnth = 0\n",
                    "car.toml:4: 'nth' must be from 1 to 1000000"},
        BadScenario{"[[fault]]\nrequest = \"03\"\nkind = \"delay\"\nwhen = 2\n",
                    "car.toml:4: unknown key 'when' in [[fault]]"},
        // What the file says is shown, never acted on by the terminal.
        BadScenario{"[car]\nprotocol = \"\\u001b]0;X\\u0007\"\n", "car.toml:2: unknown protocol '\\x1B]0;X\\x07'"},
        BadScenario{"[car]\n\"\\u001b[2J\" = 1\n", "car.toml:2: unknown key '\\x1B[2J' in [car]"},
        BadScenario{"[chip]\nidentity = \"\\q\"\n",
                    "car.toml:2: Error while parsing string: unknown escape sequence '\\q'"},
        BadScenario{"x = 1\x1b\n", "car.toml:1: Error while parsing decimal integer: expected digit, saw '\\u001B'"},
        // Nesting, refused before the parser recurses into it: the deepest a key may sit
        // is eight levels, counting each part of a dotted key or a table header.
        BadScenario{"a.b.c.d.e.f.g.h.i = 1\n", "car.toml:1: nested more than 8 levels deep"},
        BadScenario{"a.b.c.d.e.f.g.h = 1\n", "car.toml:1: unknown key 'a' in the file"},
        BadScenario{"\n[a.b.c.d.e.f.g.h.i]\n", "car.toml:2: nested more than 8 levels deep"},
        BadScenario{"[a.b.c.d.e.f.g]\nh.i = 1\n", "car.toml:2: nested more than 8 levels deep"},
        BadScenario{"[[a.b.c.d]]\ne = [[[1]]]\n", "car.toml:1: unknown key 'a' in the file"},
        BadScenario{"[[a.b.c.d]]\ne = [[[[1]]]]\n", "car.toml:2: nested more than 8 levels deep"},
        BadScenario{"x = [1,\n [[[[[[[2]]]]]]]]\n", "car.toml:2: nested more than 8 levels deep"},
        BadScenario{"x = {a={a={a={a=1}}}}\n", "car.toml:1: nested more than 8 levels deep"},
        BadScenario{"x = {a={a={a=1}}, b=[[[[[1]]]]]}\n", "car.toml:1: unknown key 'x' in the file"},
        BadScenario{"x = {a={a={a=1}}, b=[[[[[[1]]]]]]}\n", "car.toml:1: nested more than 8 levels deep"},
        // Brackets in strings and comments are no nesting.
        BadScenario{"# [[[[[[[[[[\n[chip]\nidentity = \"[[[[{{{{{{\"\nrv = '''\n1 [[[[[[[[[\n'''\nx = 1 # ]]]\n",
                    "car.toml:4: unknown key 'rv' in [chip]"}));

// Files that would exhaust the parser's stack or the memory: refused at once, with the
// line where they go too deep.
TEST(ScenarioTest, HugeOrDeepFilesAreRefusedBeforeTheParser) {
  // Repeats a part n times, so that the deep texts needn't be written out.
  const auto repeated = [](std::string_view part, int n) {
    std::string t;
    for (int i = 0; i < n; i++) t += part;
    return t;
  };
  // The deep texts stay below 1 MiB, so that depth and not size is what refuses them: 400,000
  // times "a." is 800,000 bytes, and 300,000 times "{a=" is 900,000. The last one is a plain
  // comment without nesting: '#', the limit less one in x and a line end, one byte over. Its
  // message has no line, since it concerns the whole file.
  struct Case {
    const char* what;
    std::string text, error;
  } cases[] = {
      {"a key 400,000 parts deep", repeated("a.", 400000) + "a = 1\n", "car.toml:1: nested more than 8 levels deep"},
      {"a table header 400,000 parts deep", "[chip]\n[" + repeated("a.", 400000) + "a]\n",
       "car.toml:2: nested more than 8 levels deep"},
      {"arrays 400,000 deep", "x = " + repeated("[", 400000), "car.toml:1: nested more than 8 levels deep"},
      {"inline tables 400,000 deep", "\n\nx = " + repeated("{a=", 300000),
       "car.toml:3: nested more than 8 levels deep"},
      {"one byte more than 1 MiB", "#" + std::string(devices::kMaxScenarioBytes - 1, 'x') + "\n",
       "car.toml: larger than 1048576 bytes, more than a scenario needs"},
  };
  // Failures print the short description, not the text, which runs to hundreds of kilobytes.
  for (const Case& c : cases) {
    Scenario s;
    std::string error;
    EXPECT_FALSE(ParseScenario(c.text, "car.toml", &s, &error)) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
  }
  Scenario s;
  std::string error;
  // The limit itself is allowed: '#' and the line end add two bytes to the limit less two.
  EXPECT_TRUE(ParseScenario("#" + std::string(devices::kMaxScenarioBytes - 2, 'x') + "\n", "car.toml", &s, &error))
      << "1 MiB exactly: " << error;
}

// Names such as car.toml appear bare in the other tests. This one has a blank and control
// characters, so it is put in quotes, with escape and bell written as \x1B and \x07; the terminal
// shows them and doesn't obey them. The line number follows after the closing quote.
TEST(ScenarioTest, AFileNameIsQuotedInTheError) {
  Scenario s;
  std::string error;
  EXPECT_FALSE(ParseScenario("engine = 1\n", "my \x1b]0;X\a.toml", &s, &error));
  EXPECT_EQ(error, "'my \\x1B]0;X\\x07.toml':1: unknown key 'engine' in the file");
}

// A text without any keys is valid, and its car has the demo's units rather than none. The unit
// count has to be asserted before the first unit is looked at.
TEST(ScenarioTest, EmptyFileIsTheDemoCar) {
  Scenario s;
  std::string error;
  ASSERT_TRUE(ParseScenario("# nothing\n", "empty.toml", &s, &error)) << error;
  Scenario demo = devices::DemoScenario();
  ASSERT_EQ(s.car.units.size(), demo.car.units.size());
  EXPECT_EQ(s.car.units[0].codes, demo.car.units[0].codes);
  EXPECT_EQ(s.chip.identity, demo.chip.identity);
  EXPECT_TRUE(s.faults.empty());
}

// Other tests lean on these facts: the examples expect the lamp and four codes from the first unit
// and one code from the second, and a bus whose start the chip reports.
TEST(ScenarioTest, DemoCarHasTheLampAndCodesInTwoUnits) {
  Scenario demo = devices::DemoScenario();
  ASSERT_EQ(demo.car.units.size(), 2u);
  EXPECT_TRUE(demo.car.units[0].lamp);
  EXPECT_EQ(demo.car.units[0].codes.size() + demo.car.units[1].codes.size(), 5u);
  EXPECT_TRUE(demo.car.ignition);
  EXPECT_TRUE(devices::IsInitProtocol(demo.car.protocol));
  // The program waits 4 to 5 seconds for a whole answer; the demo keeps well inside.
  EXPECT_LT(demo.chip.reset_time, pc::Seconds(2));
  // The first request pays for both, the start of the bus and then the answer, so it is their sum
  // that has to stay below the program's wait.
  EXPECT_LT(demo.chip.bus_init_time + demo.chip.answer_time, pc::Milliseconds(2500));
}

// Sets keys in all four kinds of table and reads each back in the form the program uses: times as
// durations, names as enum values, codes as numbers.
TEST(ScenarioTest, ReadsEverySection) {
  const char* text = R"(
[chip]
identity = "ELM327 v1.5"
baud = 38400
linefeeds = true
protocol = "ISO 9141-2"
reset_time = 1.25
answer_time = 0.05

[car]
ignition = false
protocol = "CAN 11/500"
voltage = 13.8

[[car.unit]]
name = "engine"
lamp = true
codes = ["P0301", "c0123", "B1234", "U3FFF", "0133"]
pids = { "0C" = "0F A0", "0D" = [0x32] }

[[car.unit]]
address = 0x1A
pending = ["P0420"]

[[fault]]
request = "01 01"
nth = 2
kind = "delay"
delay = 6.5

[[fault]]
request = "*"
kind = "garbage"
count = 5
seed = 9
prompt = false
)";
  Scenario s;
  std::string error;
  ASSERT_TRUE(ParseScenario(text, "full.toml", &s, &error)) << error;
  EXPECT_EQ(s.chip.identity, "ELM327 v1.5");
  EXPECT_EQ(s.chip.baud, 38400u);
  EXPECT_TRUE(s.chip.linefeeds);
  // The chip's setting and the car's bus are separate values and differ here on purpose, so one
  // written into the other's place would be noticed.
  EXPECT_EQ(s.chip.protocol, Protocol::kIso9141);
  EXPECT_EQ(s.chip.reset_time, pc::Milliseconds(1250));
  EXPECT_EQ(s.chip.answer_time, pc::Milliseconds(50));
  EXPECT_FALSE(s.car.ignition);
  EXPECT_EQ(s.car.protocol, Protocol::kCan11x500);
  EXPECT_DOUBLE_EQ(s.car.voltage, 13.8);
  ASSERT_EQ(s.car.units.size(), 2u);
  const devices::ControlUnit& e = s.car.units[0];
  EXPECT_EQ(e.name, "engine");
  // The text gives this unit no address, so this is the default for the first unit.
  EXPECT_EQ(e.address, 0x10);
  EXPECT_TRUE(e.lamp);
  // The letter becomes the top two bits: P is 0, C is 4000, B is 8000 and U is C000. So c0123 is
  // 4123, B1234 is 8000 + 1234 = 9234 and U3FFF is C000 + 3FFF = FFFF. Small letters are accepted,
  // and 0133 without a letter is read as a P code.
  EXPECT_EQ(e.codes, (std::vector<uint16_t>{0x0301, 0x4123, 0x9234, 0xFFFF, 0x0133}));
  // The two PIDs are written differently, one as a string of hexadecimal pairs and one as a list
  // of numbers; both end up as plain bytes.
  EXPECT_EQ(e.pids.at(0x0C), (std::vector<uint8_t>{0x0F, 0xA0}));
  EXPECT_EQ(e.pids.at(0x0D), (std::vector<uint8_t>{0x32}));
  EXPECT_EQ(s.car.units[1].address, 0x1A);
  // The lamp is off unless the text turns it on.
  EXPECT_FALSE(s.car.units[1].lamp);
  EXPECT_EQ(s.car.units[1].pending, (std::vector<uint16_t>{0x0420}));
  ASSERT_EQ(s.faults.size(), 2u);
  // The blank in "01 01" is gone: requests are stored without blanks, so the spacing used in the
  // file makes no difference.
  EXPECT_EQ(s.faults[0].request, "0101");
  EXPECT_EQ(s.faults[0].nth, 2);
  EXPECT_EQ(s.faults[0].kind, FaultKind::kDelay);
  EXPECT_EQ(s.faults[0].delay, pc::Milliseconds(6500));
  // The line of the [[fault]] header, counted with the empty line at the start of the text. A line
  // added above it in the text moves this number.
  EXPECT_EQ(s.faults[0].line, 25);
  EXPECT_EQ(s.faults[1].request, "*");
  EXPECT_EQ(s.faults[1].count, 5);
  EXPECT_EQ(s.faults[1].seed, 9u);
  EXPECT_FALSE(s.faults[1].prompt);
}

// Parses three texts into one Scenario: one with every setting, one with the remaining form of
// ate0, and an empty one for the defaults.
TEST(ScenarioTest, ReadsTheClonesManners) {
  const char* text = R"(
[chip]
headers = true
lowercase = true
ate0 = "refused"
banner = "OBDII v1.5, a clone"

[[car.unit]]
negative = { "03" = 0x12, "04" = 0x22 }
)";
  Scenario s;
  std::string error;
  ASSERT_TRUE(ParseScenario(text, "clone.toml", &s, &error)) << error;
  EXPECT_TRUE(s.chip.headers);
  EXPECT_TRUE(s.chip.lowercase);
  EXPECT_EQ(s.chip.ate0, devices::EchoOff::kRefused);
  EXPECT_EQ(s.chip.banner, "OBDII v1.5, a clone");
  // Maps a service to the response code it is refused with: 03 is answered with 12 and 04 with 22.
  // The keys are strings of hexadecimal digits in the file and numbers here.
  EXPECT_EQ(s.car.units.at(0).negative, (std::map<uint8_t, uint8_t>{{0x03, 0x12}, {0x04, 0x22}}));
  ASSERT_TRUE(ParseScenario("[chip]\nate0 = \"ignored\"\n", "clone.toml", &s, &error)) << error;
  EXPECT_EQ(s.chip.ate0, devices::EchoOff::kIgnored);
  // Left out, the chip is as the design's.
  ASSERT_TRUE(ParseScenario("", "plain.toml", &s, &error)) << error;
  // The Scenario had these set to true by the first text, so this also shows that a parse starts
  // again from the defaults and doesn't add to what was there.
  EXPECT_FALSE(s.chip.headers);
  EXPECT_FALSE(s.chip.lowercase);
  EXPECT_EQ(s.chip.ate0, devices::EchoOff::kObeyed);
  EXPECT_EQ(s.chip.banner, "");
  // An empty text still has the demo's units, so there is a first unit to ask; none of its
  // services is refused.
  EXPECT_TRUE(s.car.units.at(0).negative.empty());
}

// The three formatting switches are on by default, so the text turns them off; a key that was read
// but not stored would otherwise go unnoticed.
TEST(ScenarioTest, ReadsTheAdaptersOfTheSecondRound) {
  const char* text = R"(
[chip]
noise = "after_lines"
noise_byte = 0xFF
can_formatting = false
frame_labels = false
padding = false

[[fault]]
request = "03"
kind = "short"
keep = 4
)";
  Scenario s;
  std::string error;
  ASSERT_TRUE(ParseScenario(text, "clone.toml", &s, &error)) << error;
  EXPECT_EQ(s.chip.noise, devices::NoisePlace::kAfterLines);
  EXPECT_EQ(s.chip.noise_byte, 0xFF);
  EXPECT_FALSE(s.chip.can_formatting);
  EXPECT_FALSE(s.chip.frame_labels);
  EXPECT_FALSE(s.chip.padding);
  ASSERT_EQ(s.faults.size(), 1u);
  EXPECT_EQ(s.faults[0].kind, devices::FaultKind::kShort);
  // Belongs to the "short" kind of fault and is stored as the plain number from the file.
  EXPECT_EQ(s.faults[0].keep, 4);
  // Left out, the chip formats as the ELM327 does from a reset.
  ASSERT_TRUE(ParseScenario("", "plain.toml", &s, &error)) << error;
  // Parsed over the Scenario filled above, so the noise has to go back to none and the switches
  // back to true.
  EXPECT_EQ(s.chip.noise, devices::NoisePlace::kNone);
  EXPECT_TRUE(s.chip.can_formatting);
  EXPECT_TRUE(s.chip.frame_labels);
  EXPECT_TRUE(s.chip.padding);
}

// One time is written as a fraction and the other as a whole number: both are accepted as seconds,
// and 0.5 becomes 500 milliseconds.
TEST(ScenarioTest, ReadsTheSearchTimes) {
  Scenario s;
  std::string error;
  ASSERT_TRUE(ParseScenario("[chip]\nsearch_time = 0.5\nsearch_fail_time = 12\n", "t.toml", &s, &error)) << error;
  EXPECT_EQ(s.chip.search_time, pc::Milliseconds(500));
  EXPECT_EQ(s.chip.search_fail_time, pc::Seconds(12));
}

// Goes to ParseTroubleCode directly, without a file around it. P4000 is refused because the first
// digit has only two bits in the code, so it goes no higher than 3. The others fail on an unknown
// letter, too few digits, a G among the hexadecimal digits or an empty text.
TEST(ScenarioTest, TroubleCodeForms) {
  struct Case {
    const char* text;
    bool ok;
    uint16_t code;
  } cases[] = {
      {"P0301", true, 0x0301}, {"C0123", true, 0x4123}, {"B1234", true, 0x9234}, {"U3FFF", true, 0xFFFF},
      {"p0420", true, 0x0420}, {"0133", true, 0x0133},  {"P4000", false, 0},     {"Q0301", false, 0},
      {"P03", false, 0},       {"P030G", false, 0},     {"01G3", false, 0},      {"", false, 0},
  };
  for (const Case& c : cases) {
    uint16_t code = 0;
    EXPECT_EQ(devices::ParseTroubleCode(c.text, &code), c.ok) << c.text;
    // The number is checked only for accepted texts; what a refusal leaves in it is not part of
    // what this test fixes.
    if (c.ok) {
      EXPECT_EQ(code, c.code) << c.text;
    }
  }
}

}  // namespace
