// What the simulated car answers for an inspection: service 09's calibration, name and
// in-use counters, service 06's test results in the CAN form and the older one, and
// what a clear resets of them.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "devices/elm_fixture.h"
#include "support/car_run.h"

namespace {

using devices::Protocol;
using devices::Scenario;
using testing_support::ElmTest;
using testing_support::Visible;

// Chosen so that the expected bytes below can be traced. Test 01 has both limits, while test 85
// has only a minimum. Its monitor 21 lies past the first range of 20 and its test ID past 80, so
// the lists for the later ranges have something to show. A value changed here has to be changed in
// the table too, in hexadecimal: 3686 is 0E 66 and 195 is 00 C3.
const char* const kInspectionUnit = R"(
[[car.unit]]
name = "engine"
readiness = [0x07, 0x65, 0x04]
pids."41" = "00 07 65 04"
pids."31" = "01 A4"
pids."21" = "00 2A"
calibration_ids = ["QV4ENG01A7"]
cvns = ["1A2B3C4D"]
ecu_name = "ECM-EngineControl"
in_use = [120, 410, 52, 120]
[[car.unit.test]]
monitor = 0x01
test = 0x01
unit = 0x0A
value = 3686
min = 3277
max = 4096
[[car.unit.test]]
monitor = 0x21
test = 0x85
unit = 0x20
value = 195
min = 150
)";

// The bus is set after the text is read, so one description of the unit serves both the CAN cases
// and those on the slow bus.
Scenario InspectionCar(Protocol p) {
  Scenario s = testing_support::Car(kInspectionUnit);
  s.car.protocol = p;
  return s;
}

struct InspectionCase {
  const char* what;
  Protocol protocol;
  // Requests sent first, whose answers nobody checks; the table uses it for 04, to look at a value
  // after a clear.
  std::vector<const char*> before;
  const char* command;
  const char* answer;
};

// Shows the purpose, the command and the expected answer when a case fails, with the answer in the
// same visible form as the comparison.
std::ostream& operator<<(std::ostream& os, const InspectionCase& c) {
  return os << c.what << ": \"" << c.command << "\" -> \"" << Visible(c.answer) << '"';
}

class ObdInspectionTest : public ElmTest, public ::testing::WithParamInterface<InspectionCase> {};

// The 01 01 in Prepare is there for its side effect: the chip finds or starts the bus then, and
// the text it prints while doing so doesn't end up in the answer under test.
TEST_P(ObdInspectionTest, AnswerByteForByte) {
  const InspectionCase& c = GetParam();
  Plug(InspectionCar(c.protocol));
  Prepare({"ATE0", "01 01"});
  for (const char* b : c.before) Exchange(b);
  EXPECT_EQ(Visible(Exchange(c.command)), Visible(c.answer));
}

constexpr Protocol kCan = Protocol::kCan11x500;
constexpr Protocol kIso = Protocol::kIso9141;

// In the lists of IDs the first bit is the range's first ID, and the last bit says that the next
// range has some: 80 00 80 01 after 41 20 is 21, 31 and 40. After a clear, PID 41 repeats the
// supported monitors as not complete: 07 becomes 77, and 65 04 becomes 65 65. The CAN lengths
// count the header bytes, so 013 is 3 + 16 characters. In the older form A1 is component 21 with
// bit 7 set for a minimum.
INSTANTIATE_TEST_SUITE_P(
    Inspection, ObdInspectionTest,
    ::testing::Values(
        // Service 01: the PIDs beyond 20 listed in 01 20, which 01 00 says is there.
        InspectionCase{"PIDs 01-20", kIso, {}, "01 00", "41 00 80 00 00 01\r\r>"},
        InspectionCase{"PIDs 21-40", kIso, {}, "01 20", "41 20 80 00 80 01\r\r>"},
        InspectionCase{"PIDs 41-60", kIso, {}, "01 40", "41 40 80 00 00 00\r\r>"},
        InspectionCase{"a clear: the distances start again", kIso, {"04"}, "01 31", "41 31 00 00\r\r>"},
        InspectionCase{"a clear: and with the lamp on", kIso, {"04"}, "01 21", "41 21 00 00\r\r>"},
        InspectionCase{
            "a clear: this drive cycle's monitors not complete", kIso, {"04"}, "01 41", "41 41 00 77 65 65\r\r>"},
        // Service 09.
        // 04, 06, 08 and 0A.
        InspectionCase{"what the unit has of service 09", kIso, {}, "09 00", "49 00 15 40 00 00\r\r>"},
        InspectionCase{"calibration ID on CAN: one message, counted",
                       kCan,
                       {},
                       "09 04",
                       "013\r0: 49 04 01 51 56 34\r1: 45 4E 47 30 31 41 37\r2: 00 00 00 00 00 00\r\r>"},
        InspectionCase{"calibration ID on a slow bus: four numbered messages",
                       kIso,
                       {},
                       "09 04",
                       "49 04 01 51 56 34 45\r49 04 02 4E 47 30 31\r49 04 03 41 37 00 00\r49 04 04 00 00 00 00\r\r>"},
        InspectionCase{"CVN on CAN", kCan, {}, "09 06", "49 06 01 1A 2B 3C 4D\r\r>"},
        InspectionCase{"CVN on a slow bus", kIso, {}, "09 06", "49 06 01 1A 2B 3C 4D\r\r>"},
        InspectionCase{"in-use counters of a spark engine",
                       kCan,
                       {},
                       "09 08",
                       "00B\r0: 49 08 04 00 78 01\r1: 9A 00 34 00 78\r\r>"},
        InspectionCase{"no compression counters on a spark engine", kCan, {}, "09 0B", "NO DATA\r\r>"},
        InspectionCase{"the unit's name, padded to 20",
                       kCan,
                       {},
                       "09 0A",
                       "017\r0: 49 0A 01 45 43 4D\r1: 2D 45 6E 67 69 6E 65\r2: 43 6F 6E 74 72 6F 6C\r"
                       "3: 00 00 00\r\r>"},
        // Service 06 on CAN: the monitors, then each one's tests of nine bytes.
        // 01, and one beyond 20.
        InspectionCase{"monitor IDs on CAN", kCan, {}, "06 00", "46 00 80 00 00 01\r\r>"},
        InspectionCase{"monitor IDs from 21", kCan, {}, "06 20", "46 20 80 00 00 00\r\r>"},
        InspectionCase{"a monitor's tests on CAN", kCan, {}, "06 01", "00A\r0: 46 01 01 0A 0E 66\r1: 0C CD 10 00\r\r>"},
        InspectionCase{"a monitor the unit has not", kCan, {}, "06 02", "NO DATA\r\r>"},
        InspectionCase{"a clear sets the results to zero",
                       kCan,
                       {"04"},
                       "06 21",
                       "00A\r0: 46 21 85 20 00 00\r1: 00 00 00 00\r\r>"},
        // The older form: test IDs, then the component with one limit (bit 7: a minimum).
        InspectionCase{"test IDs on a slow bus", kIso, {}, "06 00", "46 00 80 00 00 01\r\r>"},
        InspectionCase{"test IDs past 80", kIso, {}, "06 80", "46 80 08 00 00 00\r\r>"},
        InspectionCase{"a test against its maximum", kIso, {}, "06 01", "46 01 01 0E 66 10 00\r\r>"},
        InspectionCase{"a test against its minimum", kIso, {}, "06 85", "46 85 A1 00 C3 00 96\r\r>"}));

// Each text breaks one rule of the keys for an inspection. The whole message is compared, line
// number included.
TEST(ObdInspectionScenario, TheKeysAreCheckedAsTheOthers) {
  Scenario s;
  std::string error;
  struct Bad {
    const char* toml;
    const char* reason;
  };
  // The first entry has 20 characters where 16 are allowed, and 70000 doesn't fit in the two bytes
  // a counter has in the answer.
  for (const Bad& bad : {
           Bad{"calibration_ids = [\"QV4ENG01A7QV4ENG01A7\"]",
               "t.toml:3: 'calibration_ids' must be 1 to 16 printable characters"},
           Bad{"calibration_ids = []", "t.toml:3: 'calibration_ids' must be a list of 1 to 4 strings"},
           Bad{"cvns = [\"1A2B3C\"]", "t.toml:3: a CVN is 4 bytes, eight hexadecimal digits"},
           Bad{"ecu_name = \"\"", "t.toml:3: 'ecu_name' must be 1 to 20 printable characters"},
           Bad{"in_use = [1, 2, 3]", "t.toml:3: 'in_use' must be a list of 2 to 20 counters, an even number"},
           Bad{"in_use = [1, 70000]", "t.toml:3: 'in_use' must be from 0 to 65535"},
           Bad{"[[car.unit.test]]\nmonitor = 0x20", "t.toml:3: monitor IDs 00, 20, 40... say which others a unit has"},
           Bad{"[[car.unit.test]]\nvalue = -40000", "t.toml:4: 'value' must be from -32768 to 65535"},
           Bad{"[[car.unit.test]]\nlimit = 3", "t.toml:4: unknown key 'limit' in [[car.unit.test]]"},
       }) {
    std::string text = std::string("\n[[car.unit]]\n") + bad.toml + "\n";
    // The same scenario and error string serve all entries, so each refusal has to replace the
    // message left by the one before.
    EXPECT_FALSE(devices::ParseScenario(text, "t.toml", &s, &error)) << bad.toml;
    EXPECT_EQ(error, bad.reason) << bad.toml;
  }
}

}  // namespace
