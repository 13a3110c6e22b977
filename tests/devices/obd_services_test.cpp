// The services beyond the stored codes, as the simulated car answers them through the
// chip: permanent codes (0A), the freeze frame (02), the vehicle identification (09),
// on the slow buses and on CAN, and what a clear does to them.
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

// One row of the suite: the car and chip to plug in, the commands that go first, the command under
// test and its whole reply. The answer runs up to and including the prompt, so a missing carriage
// return or a line too many fails the case just as a wrong byte does.
struct ServiceCase {
  const char* what;
  Scenario scenario;
  // Sent in order after the common preparation, with their replies dropped. A setup command that
  // goes wrong therefore shows only through the answer that follows.
  std::vector<const char*> before;
  const char* command;
  const char* answer;
};

std::ostream& operator<<(std::ostream& os, const ServiceCase& c) {
  return os << c.what << ": \"" << c.command << "\" -> \"" << Visible(c.answer) << '"';
}

// ElmTest is already a GoogleTest fixture, so the parameter comes in through WithParamInterface.
// TestWithParam would bring a second ::testing::Test base and leave the class ambiguous.
class ObdServiceTest : public ElmTest, public ::testing::WithParamInterface<ServiceCase> {};

TEST_P(ObdServiceTest, AnswerByteForByte) {
  const ServiceCase& c = GetParam();
  Plug(c.scenario);
  // ATE0 comes first so that no expected answer has to start with the echo of its command. The 01
  // 01 after it is a request to the car ahead of the case's own, so the expected answers hold no
  // text about connecting to the bus.
  Prepare({"ATE0", "01 01"});
  for (const char* b : c.before) Exchange(b);
  EXPECT_EQ(Visible(Exchange(c.command)), Visible(c.answer));
}

// Changes just the protocol and the chip's identity, so the demo car's units and codes are read
// over another bus. P0420, which is 4A 04 20 00 00 00 00 on the demo's own bus, becomes 4A 01 04
// 20 on CAN: a count goes in front and the padding is gone.
Scenario On(Protocol p, const char* identity = "ELM323 v2.0") {
  Scenario s = devices::DemoScenario();
  s.car.protocol = p;
  s.chip.identity = identity;
  return s;
}

// Only the engine has a VIN, so one unit answers 09 00 and 09 02 and the transmission stays
// silent. On a slow bus five messages carry 4 bytes each, 20 in all, so three 00 bytes go before
// the first of the 17 characters, 31 ('1'). CAN needs no such padding: 49 02 01 and 17 characters
// make 20 bytes, the hexadecimal 014 at the top of that answer.
const Scenario kVinCar = testing_support::Car(R"(
[[car.unit]]
name = "engine"
vin = "1QVDEMO0000000042"
[[car.unit]]
name = "transmission"
)");

// The frame holds a code and no PIDs, and the unit defines none for service 01. The C0 in its 01
// 00 answer is 1100 0000 in binary, PIDs 01 and 02, the second being there because of the frame.
// 01 02 then gives P0171 as 01 71, and 00 00 once service 04 has cleared it.
const char* const kFreezeCar = "[[car.unit]]\nfreeze = { code = \"P0171\" }\n";

// Works on a copy, so kVinCar keeps its own protocol for the cases that use it directly.
Scenario VinOn(Protocol p) {
  Scenario s = kVinCar;
  s.car.protocol = p;
  return s;
}

// The demo car: the engine keeps P0420 as permanent and a freeze frame stored by P0301,
// the transmission answers service 0A with no code and has no freeze frame.
INSTANTIATE_TEST_SUITE_P(
    Services, ObdServiceTest,
    ::testing::Values(
        ServiceCase{"permanent codes: frames of three, per unit",
                    devices::DemoScenario(),
                    {},
                    "0A",
                    "4A 04 20 00 00 00 00\r4A 00 00 00 00 00 00\r\r>"},
        ServiceCase{"permanent codes on CAN", On(Protocol::kCan11x500), {}, "0A", "4A 01 04 20\r4A 00\r\r>"},
        ServiceCase{"permanent codes with identifiers",
                    On(Protocol::kCan11x500),
                    {"ATH1"},
                    "0A",
                    "7E8 04 4A 01 04 20 00 00 00\r7E9 02 4A 00 00 00 00 00 00\r\r>"},
        ServiceCase{"a car without service 0A",
                    testing_support::Car("[[car.unit]]\ncodes = [\"P0301\"]\n"),
                    {},
                    "0A",
                    "NO DATA\r\r>"},
        ServiceCase{
            "freeze frame: what it holds", devices::DemoScenario(), {}, "02 00 00", "42 00 00 5E 18 00 00\r\r>"},
        ServiceCase{
            "freeze frame: the code that stored it", devices::DemoScenario(), {}, "02 02 00", "42 02 00 03 01\r\r>"},
        ServiceCase{"freeze frame: engine speed", devices::DemoScenario(), {}, "02 0C 00", "42 0C 00 0C 80\r\r>"},
        ServiceCase{"freeze frame: a value it does not hold", devices::DemoScenario(), {}, "02 0F 00", "NO DATA\r\r>"},
        ServiceCase{"freeze frame: only frame 0", devices::DemoScenario(), {}, "02 02 01", "NO DATA\r\r>"},
        ServiceCase{"freeze frame on CAN, with identifiers",
                    On(Protocol::kCan11x500),
                    {"ATH1"},
                    "02 05 00",
                    "7E8 04 42 05 00 5A 00 00 00\r\r>"},
        ServiceCase{"a clear takes the freeze frame", devices::DemoScenario(), {"04"}, "02 02 00", "NO DATA\r\r>"},
        ServiceCase{"a clear leaves the permanent codes",
                    devices::DemoScenario(),
                    {"04"},
                    "0A",
                    "4A 04 20 00 00 00 00\r4A 00 00 00 00 00 00\r\r>"},
        ServiceCase{"a clear leaves the monitors, unless told",
                    devices::DemoScenario(),
                    {"04"},
                    "01 01",
                    "41 01 00 07 65 04\r41 01 00 00 00 00\r\r>"},
        ServiceCase{"a clear starts the monitors again",
                    testing_support::Car("[[car.unit]]\nreadiness = [0x07, 0x65, 0x00]\n"
                                         "readiness_after_clear = [0x07, 0x65, 0x65]\n"),
                    {"04"},
                    "01 01",
                    "41 01 00 07 65 65\r\r>"},
        ServiceCase{"vehicle information supported", kVinCar, {}, "09 00", "49 00 40 00 00 00\r\r>"},
        ServiceCase{"VIN on a slow bus: five numbered messages",
                    kVinCar,
                    {},
                    "09 02",
                    "49 02 01 00 00 00 31\r49 02 02 51 56 44 45\r49 02 03 4D 4F 30 30\r49 02 04 30 30 30 30\r"
                    "49 02 05 30 30 34 32\r\r>"},
        ServiceCase{"VIN on J1850 with headers",
                    VinOn(Protocol::kJ1850Pwm),
                    {"ATH1"},
                    "09 02",
                    "41 6B 10 49 02 01 00 00 00 31 2F\r41 6B 10 49 02 02 51 56 44 45 2A\r"
                    "41 6B 10 49 02 03 4D 4F 30 30 1A\r41 6B 10 49 02 04 30 30 30 30 6B\r"
                    "41 6B 10 49 02 05 30 30 34 32 16\r\r>"},
        ServiceCase{"VIN on CAN: one segmented message",
                    VinOn(Protocol::kCan11x500),
                    {},
                    "09 02",
                    "014\r0: 49 02 01 31 51 56\r1: 44 45 4D 4F 30 30 30\r2: 30 30 30 30 30 34 32\r\r>"},
        ServiceCase{"VIN on CAN 29-bit, with identifiers",
                    VinOn(Protocol::kCan29x500),
                    {"ATH1"},
                    "09 02",
                    "18 DA F1 10 10 14 49 02 01 31 51 56\r18 DA F1 10 21 44 45 4D 4F 30 30 30\r"
                    "18 DA F1 10 22 30 30 30 30 30 34 32\r\r>"},
        ServiceCase{"a car without VIN",
                    testing_support::Car("[[car.unit]]\ncodes = [\"P0301\"]\n"),
                    {},
                    "09 02",
                    "NO DATA\r\r>"},
        ServiceCase{"a scenario's freeze frame: its code in service 01 too, and listed",
                    testing_support::Car(kFreezeCar),
                    {},
                    "01 00",
                    "41 00 C0 00 00 00\r\r>"},
        ServiceCase{
            "the freeze frame's code in service 01", testing_support::Car(kFreezeCar), {}, "01 02", "41 02 01 71\r\r>"},
        ServiceCase{"after a clear, no code", testing_support::Car(kFreezeCar), {"04"}, "01 02", "41 02 00 00\r\r>"},
        ServiceCase{"the built-in car keeps its PIDs", devices::DemoScenario(), {}, "01 02", "NO DATA\r\r>"}));

TEST(ObdServiceScenario, TheNewKeysAreReadAndCheckedAsTheOthers) {
  devices::Scenario s;
  std::string error;
  ASSERT_TRUE(devices::ParseScenario(R"(
[[car.unit]]
permanent = ["P0420"]
vin = "WQV12345678901234"
readiness_after_clear = "07 65 65"
freeze = { code = "P0171", pids = { "05" = [0x5A], "0C" = "0B B8" } }
)",
                                     "t.toml", &s, &error))
      << error;
  // Meant for the checks up to the table. The loop below parses into the same s, which may replace
  // the units this refers to.
  const devices::ControlUnit& u = s.car.units[0];
  // Checked apart from the list, because a unit can offer service 0A and have no code to give: the
  // demo transmission answers with zeros, where a car without the service gives NO DATA.
  EXPECT_TRUE(u.has_permanent);
  EXPECT_EQ(u.permanent, (std::vector<uint16_t>{0x0420}));
  EXPECT_EQ(u.vin, "WQV12345678901234");
  EXPECT_TRUE(u.has_readiness_after_clear);
  EXPECT_EQ(u.readiness_after_clear, (std::array<uint8_t, 3>{0x07, 0x65, 0x65}));
  EXPECT_EQ(u.freeze_code, 0x0171);
  // The text "0B B8" must end up as two bytes. If the PID were absent, at() would throw and the
  // test would fail here.
  EXPECT_EQ(u.freeze.at(0x0C), (std::vector<uint8_t>{0x0B, 0xB8}));

  struct Bad {
    const char* toml;
    const char* reason;
  };
  // The second VIN does have 17 characters and is refused for its blank alone. PIDs 02 and 20 get
  // the same message, since neither may be given by hand in a freeze frame.
  for (const Bad& bad : {
           Bad{"vin = \"SHORT\"", "t.toml:3: 'vin' must be 17 characters without blanks"},
           Bad{"vin = \"WQV 2345678901234\"", "t.toml:3: 'vin' must be 17 characters without blanks"},
           Bad{"freeze = { pids = { \"05\" = [1] } }", "t.toml:3: a freeze frame needs the 'code' that stored it"},
           Bad{"freeze = { code = \"P0000\" }", "t.toml:3: not a trouble code: 'P0000'"},
           Bad{"freeze = { code = \"P0301\", pids = { \"02\" = [1] } }",
               "t.toml:3: PID 02 is answered from the freeze frame's code"},
           Bad{"freeze = { code = \"P0301\", pids = { \"20\" = [1] } }",
               "t.toml:3: PID 20 is answered from the freeze frame's code"},
           Bad{"freeze = { code = \"P0301\", speed = 3 }", "t.toml:3: unknown key 'speed' in freeze"},
           Bad{"readiness_after_clear = [1, 2]",
               "t.toml:3: 'readiness_after_clear' must have 3 bytes (B, C and D of PID 01)"},
           Bad{"permanent = [\"X1234\"]", "t.toml:3: not a trouble code: 'X1234'"},
       }) {
    std::string text = std::string("\n[[car.unit]]\n") + bad.toml + "\n";
    EXPECT_FALSE(devices::ParseScenario(text, "t.toml", &s, &error)) << bad.toml;
    EXPECT_EQ(error, bad.reason) << bad.toml;
  }
}

}  // namespace
