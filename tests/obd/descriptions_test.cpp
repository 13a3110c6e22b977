/*
 * Checks the lookup that turns a trouble code such as P0301 into a text and a kind, and the reader
 * that accepts or refuses a typed code. Listed codes are compared word for word with a constant
 * table of expectations. The run tables behind the lookup are then swept for codes that two runs
 * claim, and the whole code space is swept for texts that are empty or too long. The tests share
 * only constant data, so they can run in any order.
 */
#include "obd/descriptions.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "base/hex.h"
#include "obd/code_runs.h"

namespace {

using obd::CodeKind;
using obd::DescribeCode;

// One expectation. The pointers refer to string literals, which live as long as the program, so a
// row owns nothing and can be copied freely. The text is the whole sentence and not a prefix, so a
// change of wording in the lookup has to be made here as well.
struct CodeCase {
  const char* code;
  CodeKind kind;
  const char* text;
};

// The edges of each family: its first and last code, the numbers, banks, sensors and
// letters the code carries, low against high, and the places where the counting turns.
const CodeCase kCases[] = {
    {"P0001", CodeKind::kGeneric, "Fuel volume regulator control circuit/open"},
    {"P0004", CodeKind::kGeneric, "Fuel volume regulator control circuit high"},
    // Camshaft and crankshaft, bank and sensor letter.
    {"P0011", CodeKind::kGeneric, "Camshaft position A timing over-advanced or system performance (bank 1)"},
    {"P0015", CodeKind::kGeneric, "Camshaft position B timing over-retarded (bank 1)"},
    {"P0016", CodeKind::kGeneric, "Crankshaft position / camshaft position correlation (bank 1 sensor A)"},
    {"P0019", CodeKind::kGeneric, "Crankshaft position / camshaft position correlation (bank 2 sensor B)"},
    {"P0025", CodeKind::kGeneric, "Camshaft position B timing over-retarded (bank 2)"},
    {"P0335", CodeKind::kGeneric, "Crankshaft position sensor A circuit"},
    {"P0340", CodeKind::kGeneric, "Camshaft position sensor A circuit (bank 1 or a single sensor)"},
    {"P0394", CodeKind::kGeneric, "Camshaft position sensor B circuit intermittent (bank 2)"},
    // A sensor's five kinds: low is third, high fourth.
    {"P0115", CodeKind::kGeneric, "Engine coolant temperature (ECT) sensor 1 circuit"},
    {"P0117", CodeKind::kGeneric, "Engine coolant temperature (ECT) sensor 1 circuit low"},
    {"P0118", CodeKind::kGeneric, "Engine coolant temperature (ECT) sensor 1 circuit high"},
    {"P0119", CodeKind::kGeneric, "Engine coolant temperature (ECT) sensor 1 circuit intermittent"},
    // O2 sensors: six codes each, bank 1 then bank 2, with two others between.
    {"P0130", CodeKind::kGeneric, "O2 sensor circuit (bank 1 sensor 1)"},
    {"P0141", CodeKind::kGeneric, "O2 sensor heater circuit (bank 1 sensor 2)"},
    {"P0147", CodeKind::kGeneric, "O2 sensor heater circuit (bank 1 sensor 3)"},
    {"P0148", CodeKind::kGeneric, "Fuel delivery error"},
    {"P0150", CodeKind::kGeneric, "O2 sensor circuit (bank 2 sensor 1)"},
    {"P0167", CodeKind::kGeneric, "O2 sensor heater circuit (bank 2 sensor 3)"},
    {"P0171", CodeKind::kGeneric, "Fuel system too lean (bank 1)"},
    {"P0175", CodeKind::kGeneric, "Fuel system too rich (bank 2)"},
    // Cylinders 1-12, counted in decimal: P0309, P0310.
    {"P0201", CodeKind::kGeneric, "Injector circuit/open, cylinder 1"},
    {"P0212", CodeKind::kGeneric, "Injector circuit/open, cylinder 12"},
    {"P0294", CodeKind::kGeneric, "Cylinder 12 injector circuit low"},
    {"P0296", CodeKind::kGeneric, "Cylinder 12 injector contribution/balance"},
    {"P0309", CodeKind::kGeneric, "Cylinder 9 misfire detected"},
    {"P0310", CodeKind::kGeneric, "Cylinder 10 misfire detected"},
    {"P0312", CodeKind::kGeneric, "Cylinder 12 misfire detected"},
    {"P0362", CodeKind::kGeneric, "Ignition coil L primary/secondary circuit"},
    {"P0420", CodeKind::kGeneric, "Catalyst system efficiency below threshold (bank 1)"},
    {"P0430", CodeKind::kGeneric, "Catalyst system efficiency below threshold (bank 2)"},
    {"P0442", CodeKind::kGeneric, "Evaporative emission (EVAP) system: small leak detected"},
    {"P0455", CodeKind::kGeneric, "Evaporative emission (EVAP) system: large leak detected"},
    {"P0456", CodeKind::kGeneric, "Evaporative emission (EVAP) system: very small leak detected"},
    {"P0128", CodeKind::kGeneric,
     "Coolant thermostat: coolant temperature below the thermostat's regulating temperature"},
    {"P0505", CodeKind::kGeneric, "Idle air control system"},
    {"P0523", CodeKind::kGeneric, "Engine oil pressure sensor/switch circuit high"},
    {"P0524", CodeKind::kGeneric, "Engine oil pressure too low"},
    {"P0671", CodeKind::kGeneric, "Cylinder 1 glow plug circuit"},
    {"P0682", CodeKind::kGeneric, "Cylinder 12 glow plug circuit"},
    {"P0696", CodeKind::kGeneric, "Fan 3 control circuit high"},
    // Solenoids A-E of five codes each, gears.
    {"P0700", CodeKind::kGeneric,
     "Transmission control system: the transmission control module (TCM) asks for the lamp"},
    {"P0729", CodeKind::kGeneric, "Gear 6 incorrect ratio"},
    {"P0731", CodeKind::kGeneric, "Gear 1 incorrect ratio"},
    {"P0735", CodeKind::kGeneric, "Gear 5 incorrect ratio"},
    {"P0741", CodeKind::kGeneric, "Torque converter clutch solenoid performance or stuck off"},
    {"P0742", CodeKind::kGeneric, "Torque converter clutch solenoid stuck on"},
    {"P0750", CodeKind::kGeneric, "Shift solenoid A malfunction"},
    {"P0774", CodeKind::kGeneric, "Shift solenoid E intermittent"},
    {"P0986", CodeKind::kGeneric, "Shift solenoid E control circuit high"},
    {"P0999", CodeKind::kGeneric, "Shift solenoid F control circuit high"},
    // P2 and P34.
    {"P2096", CodeKind::kGeneric, "Fuel trim after the catalyst: system too lean (bank 1)"},
    {"P2099", CodeKind::kGeneric, "Fuel trim after the catalyst: system too rich (bank 2)"},
    {"P2187", CodeKind::kGeneric, "Fuel system too lean at idle (bank 1)"},
    {"P2190", CodeKind::kGeneric, "Fuel system too rich at idle (bank 2)"},
    {"P2198", CodeKind::kGeneric, "O2 sensor signal biased or stuck rich (bank 2 sensor 1)"},
    {"P2277", CodeKind::kGeneric, "O2 sensor signal biased or stuck rich (bank 2 sensor 3)"},
    {"P2300", CodeKind::kGeneric, "Ignition coil A primary control circuit low"},
    {"P2335", CodeKind::kGeneric, "Ignition coil L secondary circuit"},
    {"P2A05", CodeKind::kGeneric, "O2 sensor circuit range/performance (bank 2 sensor 3)"},
    {"P3401", CodeKind::kGeneric, "Cylinder 1 deactivation: intake valve control circuit/open"},
    {"P3496", CodeKind::kGeneric, "Cylinder 12 deactivation: exhaust valve control circuit high"},
    {"P3497", CodeKind::kGeneric, "Cylinder deactivation system (bank 2)"},
    // Hybrid codes count in hexadecimal: P0A09, P0A0A.
    {"P0A09", CodeKind::kGeneric, "DC/DC converter status circuit low"},
    {"P0A0A", CodeKind::kGeneric, "High voltage system interlock circuit"},
    {"P0A0E", CodeKind::kGeneric, "High voltage system interlock circuit intermittent"},
    {"P0A10", CodeKind::kGeneric, "DC/DC converter status circuit high"},
    // The network: nine codes a bus.
    {"U0001", CodeKind::kGeneric, "High speed CAN communication bus"},
    {"U0009", CodeKind::kGeneric, "High speed CAN communication bus (-) shorted to bus (+)"},
    {"U0064", CodeKind::kGeneric, "Vehicle communication bus E"},
    {"U0073", CodeKind::kGeneric, "Control module communication bus A off"},
    {"U0100", CodeKind::kGeneric, "Lost communication with the engine/powertrain control module (ECM/PCM) A"},
    {"U0101", CodeKind::kGeneric, "Lost communication with the transmission control module (TCM)"},
    // Where our runs stop, the group says what the code is about.
    {"P0A50", CodeKind::kGeneric,
     "Hybrid or electric propulsion (high-voltage battery, drive motor, inverter, DC/DC converter or their "
     "cooling); a generic code whose exact wording this table does not hold"},
    {"P030A", CodeKind::kGeneric,
     "Ignition system or misfire; a generic code whose exact wording this table does not hold"},
    {"U0199", CodeKind::kGeneric,
     "Lost communication with a control module; a generic code whose exact wording this table does not hold"},
    {"B0001", CodeKind::kGeneric,
     "Restraints (airbags, belt pretensioners) deployment or sensor circuit; a generic code whose exact wording "
     "this table does not hold"},
    {"C0035", CodeKind::kGeneric,
     "Chassis system (brakes, steering, suspension, wheel speed sensors); a generic code whose exact wording this "
     "table does not hold"},
    // The maker's codes, each letter's; the reserved ones.
    {"P1000", CodeKind::kMaker, "Defined by the car's maker; see the maker's documentation"},
    {"P1FFF", CodeKind::kMaker, "Defined by the car's maker; see the maker's documentation"},
    {"P3000", CodeKind::kMaker, "Defined by the car's maker; see the maker's documentation"},
    {"P33FF", CodeKind::kMaker, "Defined by the car's maker; see the maker's documentation"},
    {"B1000", CodeKind::kMaker, "Defined by the car's maker; see the maker's documentation"},
    {"C2FFF", CodeKind::kMaker, "Defined by the car's maker; see the maker's documentation"},
    {"U1000", CodeKind::kMaker, "Defined by the car's maker; see the maker's documentation"},
    {"U2FFF", CodeKind::kMaker, "Defined by the car's maker; see the maker's documentation"},
    {"B3000", CodeKind::kReserved, "Reserved by the standard: no meaning assigned to it when this table was written"},
    {"U3FFF", CodeKind::kReserved, "Reserved by the standard: no meaning assigned to it when this table was written"},
    {"P0D00", CodeKind::kReserved, "Reserved by the standard: no meaning assigned to it when this table was written"},
    {"P3500", CodeKind::kReserved, "Reserved by the standard: no meaning assigned to it when this table was written"},
};

// The lookup gets no maker's name here, which is why the rows for maker codes expect the general
// words "the car's maker". Checks are EXPECT, so one wrong row does not hide the rows after it.
TEST(DescribeCode, EachFamilyAtItsEdges) {
  for (const CodeCase& c : kCases) {
    // The O2 rows show the counting a run has to get right. P0141 lies 11 past P0130, and with six
    // codes a sensor that is one full sensor and a remainder of 5, so it is the sixth code, the
    // heater, of sensor 2. P0147 lies 17 past, two full sensors and again 5: the heater of sensor
    // 3. Bank 2 starts at P0150 and not at P0148, because the two codes between belong to other
    // texts.
    obd::CodeText described = DescribeCode(c.code);
    EXPECT_EQ(described.text, c.text) << c.code;
    // The kind is checked apart from the text because a text can be a fallback while the kind
    // stays generic: P0A50 has no exact wording but is still kGeneric, whereas P0D00 is kReserved.
    EXPECT_EQ(described.kind, c.kind) << c.code;
  }
}

// A code two runs claim would take the first one's text: a run laid over the next
// hides its codes (a sensor's five kinds over the code after its four).
TEST(CodeRuns, NoTwoRunsHoldTheSameCode) {
  using obd::runs::RunTable;
  // Each table is paired with a label for the failure message and held by pointer, so the runs are
  // not copied. Overlap is counted within one table at a time, since the same three digits mean
  // different codes under different prefixes: P0001 is about a fuel regulator, U0001 about a CAN
  // bus. A new run table has to be added to this list to be swept.
  const std::pair<const char*, const RunTable*> tables[] = {
      {"P00-P03", &obd::runs::kP0FuelAirIgnition}, {"P04-P06", &obd::runs::kP0EmissionComputer},
      {"P07-P09", &obd::runs::kP0Transmission},    {"P0A-P0C", &obd::runs::kP0Hybrid},
      {"P2 engine", &obd::runs::kP2Engine},        {"P27-P28", &obd::runs::kP2Transmission},
      {"P34", &obd::runs::kP3Deactivation},        {"U0", &obd::runs::kU0Network}};
  for (const auto& [name, table] : tables) {
    // Covers the 4096 values of a code's last three hexadecimal digits, so 0x301 in a P0 table
    // stands for P0301. The 16-bit counter can reach 0x1000 and end the loop.
    for (uint16_t digits = 0; digits < 0x1000; digits++) {
      int holders = 0;
      // Counts through all the runs instead of stopping at the first match, because a second
      // holder is exactly what is being looked for.
      for (int i = 0; i < table->count; i++) holders += obd::runs::RunHolds(table->runs[i], digits) ? 1 : 0;
      // Zero holders is accepted: a code in a gap between runs gets the text of its group. The
      // digits are printed in hexadecimal so that the message reads like the code.
      EXPECT_LE(holders, 1) << name << " " << std::hex << digits;
    }
  }
}

// The maker's name is passed straight in; no VIN is decoded here. It takes the place of "the car's
// maker" in the text of a maker code such as P1456, and must leave a generic code's text
// untouched.
TEST(DescribeCode, AMakersCodeNamesTheMakerTheVinGives) {
  EXPECT_EQ(DescribeCode("P1456", "Honda").text, "Defined by Honda; see the maker's documentation");
  // A generic code is the same on every car.
  EXPECT_EQ(DescribeCode("P0301", "Honda").text, "Cylinder 1 misfire detected");
}

// Every code of every letter has a text, and no generic code is left without one.
TEST(DescribeCode, NoCodeWithoutAText) {
  static const char kLetters[] = "PCBU";
  // Building a string drops the array's terminating zero. Looping over the array itself would give
  // five characters, the last of them a zero byte taken for a letter.
  for (const char letter : std::string(kLetters)) {
    // The first digit of a code runs only from 0 to 3, so 0x4000 values cover one letter: 16384
    // codes, 65536 for the four letters. ReadCode draws the same limit below by refusing P4000.
    for (int value = 0; value < 0x4000; value++) {
      // Builds five characters, the letter and four hexadecimal digits from the highest down. The
      // shifted values are not masked, so this needs HexDigitOf to look at the low four bits
      // alone. With 0x0A0F the shifts give 0x0, 0xA, 0xA0 and 0xA0F, whose low digits are 0, A, 0
      // and F: P0A0F after the letter P.
      std::string code = {letter, HexDigitOf(value >> 12), HexDigitOf(value >> 8), HexDigitOf(value >> 4),
                          HexDigitOf(value)};
      obd::CodeText described = DescribeCode(code);
      // ASSERT ends the test at the first bad code; with EXPECT a single broken group could print
      // thousands of failures.
      ASSERT_FALSE(described.text.empty()) << code;
      // Up to 199 characters pass. A longer wording in the lookup, or a longer fallback for a
      // group, fails here.
      ASSERT_LT(described.text.size(), 200u) << code;
    }
  }
}

TEST(ReadCode, TakesEitherCaseAndRefusesWhatIsNoCode) {
  // Receives the code in its normal form, with capital letters, when ReadCode returns true. It is
  // reused for the refused words below, where its content is not checked and should not be relied
  // on.
  std::string code;
  EXPECT_TRUE(obd::ReadCode("p0a0f", code));
  EXPECT_EQ(code, "P0A0F");
  EXPECT_TRUE(obd::ReadCode("U3FFF", code));
  // Each word breaks the form in its own way: X and Q are not code letters, P12345 is too long and
  // P030 too short, G is no hexadecimal digit, P4000 has a first digit above 3, and "P03 1" has
  // the right length but a space inside. The empty word must be refused as well.
  for (const char* word : {"X12", "P12345", "P0G00", "P4000", "Q0301", "P030", "", "P03 1"}) {
    EXPECT_FALSE(obd::ReadCode(word, code)) << word;
  }
}

}  // namespace
