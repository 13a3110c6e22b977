// The values of service 01: raw bytes as a car sends them, and what they mean, in both
// systems of units.
#include "obd/pids.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using obd::FindPid;
using obd::FindPidByName;

// One field read from one answer. The data is a vector because the length matters: it is passed on
// with the bytes, and rows with too few bytes expect no value.
struct Case {
  const char* field;  // a field's short name
  std::vector<uint8_t> data;
  const char* metric;    // "" when absent
  const char* imperial;  // as shown with --imperial
  const char* unit;
  const char* imperial_unit;
};

// Finds a field by its exact short name. FindPidByName only narrows the search to a PID, and it
// also takes other cases and plain numbers, so the loop compares again: "0C" finds a PID, but
// gives null here unless a field has that very name. The pointer leads into the PID's own fields;
// the caller does not own it.
const obd::Field* FieldNamed(const std::string& name) {
  const obd::Pid* pid = FindPidByName(name);
  if (!pid) return nullptr;
  for (int i = 0; i < pid->field_count; i++) {
    if (name == pid->fields[i].short_name) return &pid->fields[i];
  }
  return nullptr;
}

// Every row goes through the same path: name to field, bytes to a Reading, and that Reading to
// text in each system of units.
TEST(PidValues, RawBytesBecomeTheValuesTheStandardGives) {
  // Some rows worked out: load 0x80 is 128 * 100 / 255 = 50.2; rpm 1A F8 is 6904 / 4 = 1726;
  // coolant 0x7B is 123 - 40 = 83 C, or 181.4 F, shown as 181. Where byte A is a map of sensors, a
  // bit picks both the sensor and its place: for egt13 the map 0x04 has bit 2 set, the pair starts
  // at byte 1 + 2 * 2 = 5, and 1C 20 is 7200 / 10 - 40 = 680.0.
  const Case cases[] = {
      {"load", {0xFF}, "100.0", "100.0", "%", "%"},
      {"load", {0x80}, "50.2", "50.2", "%", "%"},
      {"coolant", {0x00}, "-40", "-40", "C", "F"},
      {"coolant", {0x7B}, "83", "181", "C", "F"},
      {"stft1", {0x80}, "0.0", "0.0", "%", "%"},
      {"stft1", {0x00}, "-100.0", "-100.0", "%", "%"},
      {"ltft2", {0xFF}, "99.2", "99.2", "%", "%"},
      {"fuelpress", {0x64}, "300", "43.5", "kPa", "psi"},
      {"map", {0x21}, "33", "4.8", "kPa", "psi"},
      {"rpm", {0x1A, 0xF8}, "1726", "1726", "rpm", "rpm"},
      {"rpm", {0x0B, 0xB9}, "750", "750", "rpm", "rpm"},  // 750.25
      {"speed", {0x64}, "100", "62", "km/h", "mph"},
      {"timing", {0x00}, "-64.0", "-64.0", "deg", "deg"},
      {"timing", {0x8C}, "6.0", "6.0", "deg", "deg"},
      {"intake", {0x41}, "25", "77", "C", "F"},
      {"maf", {0x01, 0x2C}, "3.00", "0.397", "g/s", "lb/min"},
      {"throttle", {0x33}, "20.0", "20.0", "%", "%"},
      // A narrow-band sensor: its voltage in A, the trim it stands for in B.
      {"o2b1s1", {0x5A, 0x80}, "0.450", "0.450", "V", "V"},
      {"o2b1s1trim", {0x5A, 0x80}, "0.0", "0.0", "%", "%"},
      {"o2b1s1trim", {0x5A, 0x90}, "12.5", "12.5", "%", "%"},
      {"o2b1s1trim", {0x5A, 0xFF}, "", "", "%", "%"},  // not used for the trim
      {"o2b2s4", {0xC8, 0xFF}, "1.000", "1.000", "V", "V"},
      {"runtime", {0x01, 0x2C}, "300", "300", "s", "s"},
      {"mildist", {0x00, 0x64}, "100", "62", "km", "mi"},
      {"railrel", {0x03, 0xE8}, "79.0", "11.46", "kPa", "psi"},
      // Wide-band sensors: lambda in A B, voltage or current in C D.
      {"wideb1s1", {0x80, 0x00, 0x80, 0x00}, "1.000", "1.000", "ratio", "ratio"},
      {"wideb1s1v", {0x80, 0x00, 0x80, 0x00}, "4.000", "4.000", "V", "V"},
      {"widecb2s4", {0x7A, 0xE1, 0x80, 0x00}, "0.960", "0.960", "ratio", "ratio"},
      {"widecb1s1ma", {0x80, 0x00, 0x80, 0x00}, "0.00", "0.00", "mA", "mA"},
      {"widecb1s1ma", {0x80, 0x00, 0x7F, 0x80}, "-0.50", "-0.50", "mA", "mA"},
      {"widecb1s1ma", {0x80, 0x00, 0x00, 0x00}, "-128.00", "-128.00", "mA", "mA"},
      {"egrerr", {0x40}, "-50.0", "-50.0", "%", "%"},
      // Signed, two's complement, a quarter pascal a step.
      {"evap", {0xFF, 0xFC}, "-1.00", "-0.004", "Pa", "inH2O"},
      {"evap", {0x80, 0x00}, "-8192.00", "-32.888", "Pa", "inH2O"},
      {"evap", {0x7F, 0xFF}, "8191.75", "32.887", "Pa", "inH2O"},
      {"evapwide", {0xFF, 0x38}, "-200", "-0.803", "Pa", "inH2O"},
      {"baro", {0x65}, "101", "14.6", "kPa", "psi"},
      {"catb1s1", {0x11, 0x94}, "410.0", "770.0", "C", "F"},
      {"catb1s1", {0x00, 0x00}, "-40.0", "-40.0", "C", "F"},
      {"module", {0x37, 0x6E}, "14.190", "14.190", "V", "V"},
      {"absload", {0x00, 0xFF}, "100.0", "100.0", "%", "%"},
      {"absload", {0x01, 0xFE}, "200.0", "200.0", "%", "%"},
      {"lambda", {0x80, 0x00}, "1.000", "1.000", "ratio", "ratio"},
      {"ambient", {0x3C}, "20", "68", "C", "F"},
      {"clrtime", {0x01, 0x00}, "256", "256", "min", "min"},
      {"maxmap", {0x00, 0x00, 0x00, 0x19}, "250", "36.3", "kPa", "psi"},
      {"maxmaf", {0x1E, 0x00, 0x00, 0x00}, "300", "39.7", "g/s", "lb/min"},
      {"evapabs", {0x4E, 0x20}, "100.000", "14.5038", "kPa", "psi"},
      {"stso2b3", {0x80, 0x70}, "-12.5", "-12.5", "%", "%"},
      {"oil", {0x82}, "90", "194", "C", "F"},
      {"injtiming", {0x69, 0x00}, "0.00", "0.00", "deg", "deg"},
      {"injtiming", {0x00, 0x00}, "-210.00", "-210.00", "deg", "deg"},
      {"fuelrate", {0x00, 0x64}, "5.00", "1.321", "L/h", "gal/h"},
      {"torque", {0x7D}, "0", "0", "%", "%"},
      {"demandtorque", {0xE1}, "100", "100", "%", "%"},
      {"reftorque", {0x01, 0x2C}, "300", "221", "Nm", "lb-ft"},
      {"torque3", {0x7D, 0x80, 0x90, 0xA0, 0xB0}, "35", "35", "%", "%"},
      // Byte A says which sensors are there.
      {"coolant1", {0x01, 0x5A, 0x00}, "50", "122", "C", "F"},
      {"coolant2", {0x01, 0x5A, 0x00}, "", "", "C", "F"},
      {"coolant2", {0x03, 0x5A, 0x64}, "60", "140", "C", "F"},
      {"mafb", {0x02, 0x00, 0x00, 0x01, 0x00}, "8.00", "1.058", "g/s", "lb/min"},
      {"egt13", {0x04, 0, 0, 0, 0, 0x1C, 0x20, 0, 0}, "680.0", "1256.0", "C", "F"},
      {"dpfdelta1", {0x01, 0xFF, 0x9C, 0, 0, 0, 0}, "-1.00", "-0.145", "kPa", "psi"},
      {"enginetime", {0x01, 0x00, 0x01, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0}, "65536", "65536", "s", "s"},
      {"odometer", {0x00, 0x01, 0xE2, 0x40}, "12345.6", "7671.2", "km", "mi"},
      {"cylfuel", {0x00, 0x40}, "2.00", "2.00", "mg/stroke", "mg/stroke"},
      // Too few bytes: nothing, never a value made of padding.
      {"rpm", {0x1A}, "", "", "rpm", "rpm"},
      {"wideb1s1v", {0x80, 0x00, 0x80}, "", "", "V", "V"},
  };
  for (const Case& c : cases) {
    const obd::Field* field = FieldNamed(c.field);
    // ASSERT, because the field is dereferenced on the next line.
    ASSERT_NE(field, nullptr) << c.field;
    obd::Reading reading = obd::ReadField(*field, c.data.data(), static_cast<int>(c.data.size()));
    // One Reading serves both texts, so the choice of units is made when the value is shown and
    // not when the bytes are read.
    EXPECT_EQ(obd::ReadingText(*field, reading, false), c.metric) << c.field;
    EXPECT_EQ(obd::ReadingText(*field, reading, true), c.imperial) << c.field;
    // An empty expected text doubles as the mark for "not present". A value of zero is still
    // present: torque 0x7D expects "0", not an empty text.
    EXPECT_EQ(reading.present, *c.metric != '\0') << c.field;
    // UnitText gives C strings, so STREQ compares their characters, where EXPECT_EQ would compare
    // addresses. The unit belongs to the field and is expected even in rows without a value.
    EXPECT_STREQ(obd::UnitText(field->unit, false), c.unit) << c.field;
    EXPECT_STREQ(obd::UnitText(field->unit, true), c.imperial_unit) << c.field;
  }
}

TEST(PidValues, StatesAreWordsAndASystemThatIsNotThereIsNothing) {
  const obd::Pid* fuel = FindPid(0x03);
  ASSERT_NE(fuel, nullptr);
  ASSERT_EQ(fuel->field_count, 2);
  // One byte for each of two fuel systems. The second byte is 0, which means no such system, so
  // its field has to be absent and not a state numbered 0.
  const uint8_t one_system[] = {0x02, 0x00};
  obd::Reading first = obd::ReadField(fuel->fields[0], one_system, 2);
  EXPECT_EQ(obd::ReadingText(fuel->fields[0], first, false), "closed loop");
  // The Reading keeps the raw state number; the words appear only when it is turned into text.
  EXPECT_EQ(first.value, 2);
  EXPECT_FALSE(obd::ReadField(fuel->fields[1], one_system, 2).present);
  const uint8_t open[] = {0x01, 0x08};
  EXPECT_EQ(obd::ReadingText(fuel->fields[0], obd::ReadField(fuel->fields[0], open, 2), false),
            "open loop, not yet warm");
  EXPECT_EQ(obd::ReadingText(fuel->fields[1], obd::ReadField(fuel->fields[1], open, 2), false),
            "open loop, system fault");
  // A state the standard does not name is its number, never a guess.
  const uint8_t odd[] = {0x03, 0x00};
  EXPECT_EQ(obd::ReadingText(fuel->fields[0], obd::ReadField(fuel->fields[0], odd, 2), false), "state 3");
  const uint8_t petrol[] = {0x01};
  EXPECT_EQ(obd::ReadingText(FindPid(0x51)->fields[0], obd::ReadField(FindPid(0x51)->fields[0], petrol, 1), false),
            "petrol");
  const uint8_t eobd[] = {0x06};
  EXPECT_EQ(obd::ReadingText(FindPid(0x1C)->fields[0], obd::ReadField(FindPid(0x1C)->fields[0], eobd, 1), false),
            "EOBD");
}

TEST(PidTable, CoversTheStandardRangeAndEachNameOnce) {
  // Every PID from 03 to 5F that holds a value (not the support bits, the monitors, the
  // sensor maps or the auxiliary input bit).
  const std::set<int> without_value = {0x13, 0x1D, 0x1E, 0x20, 0x40, 0x41, 0x5F};
  // The counter is an int and is narrowed only for the call, so that std::hex prints a failing PID
  // as a number and not as a character.
  for (int pid = 0x03; pid <= 0x5F; pid++) {
    if (pid == 0x01 || pid == 0x02 || without_value.contains(pid)) continue;
    EXPECT_NE(FindPid(static_cast<uint8_t>(pid)), nullptr) << std::hex << pid;
  }
  for (int pid : {0x61, 0x62, 0x63, 0x64, 0x67, 0x68, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x6F, 0x7C, 0x7F, 0xA6})
    EXPECT_NE(FindPid(static_cast<uint8_t>(pid)), nullptr) << std::hex << pid;
  // Declared outside the loops, so a short name must be unique across all PIDs and not just within
  // one. insert reports false in its second member when the name is already there.
  std::set<std::string> names;
  // Starts below any PID number, so the first entry passes whatever it is. The strict comparison
  // rules out repeated numbers as well as wrong order.
  int last = -1;
  for (int i = 0; i < obd::PidCount(); i++) {
    const obd::Pid& pid = obd::PidAt(i);
    EXPECT_GT(pid.number, last) << "in number order";
    last = pid.number;
    for (int f = 0; f < pid.field_count; f++) {
      const obd::Field& field = pid.fields[f];
      EXPECT_TRUE(names.insert(field.short_name).second) << field.short_name << " twice";
      // A field must end within its PID's bytes. A two-byte field that starts at byte 5, for
      // example, needs a PID of at least 7 bytes.
      EXPECT_LE(field.first + field.width, pid.bytes) << field.short_name;
      EXPECT_EQ(std::string(field.name).find(','), std::string::npos) << field.name << ": a CSV header keeps it whole";
    }
  }
}

TEST(PidTable, FoundByNameInAnyCaseOrByNumber) {
  EXPECT_EQ(FindPidByName("rpm")->number, 0x0C);
  EXPECT_EQ(FindPidByName("RPM")->number, 0x0C);
  EXPECT_EQ(FindPidByName("0C")->number, 0x0C);
  EXPECT_EQ(FindPidByName("0x0d")->number, 0x0D);
  EXPECT_EQ(FindPidByName("c")->number, 0x0C);
  // A PID is found by the name of any of its fields, here the trim that shares its two bytes with
  // the voltage o2b1s1. FieldNamed depends on this.
  EXPECT_EQ(FindPidByName("o2b1s1trim")->number, 0x14);
  // "0x" has no digits, "100" does not fit in a byte and G is not hexadecimal. "13", "00" and
  // "0x1D" are proper numbers, but the table holds no such PID.
  for (const char* nothing : {"", "rpmx", "0x", "100", "G1", "13", "00", "0x1D"})
    EXPECT_EQ(FindPidByName(nothing), nullptr) << nothing;
}

TEST(PidSupport, TheBitsOfEachBlockOf32) {
  // The highest bit of the first byte stands for the PID just after the base. PID 0x0C is the
  // twelfth: byte 1, fourth bit from the top, and 0x1F has it set. PID 0x20 is the lowest bit of
  // the last byte, set in 0x13.
  const uint8_t bits[4] = {0xBE, 0x1F, 0xA8, 0x13};  // a usual "41 00"
  EXPECT_TRUE(obd::SupportBitSet(0x00, bits, 0x01));
  EXPECT_FALSE(obd::SupportBitSet(0x00, bits, 0x02));
  EXPECT_TRUE(obd::SupportBitSet(0x00, bits, 0x0C));
  EXPECT_TRUE(obd::SupportBitSet(0x00, bits, 0x20));
  // A block covers base + 1 to base + 32, so neither 0x21 nor the base itself belongs to block
  // 0x00, whatever the bits say.
  EXPECT_FALSE(obd::SupportBitSet(0x00, bits, 0x21));
  EXPECT_FALSE(obd::SupportBitSet(0x00, bits, 0x00));
  // The same bytes under another base speak of other PIDs: the top bit now means 0x21.
  EXPECT_TRUE(obd::SupportBitSet(0x20, bits, 0x21));
  EXPECT_FALSE(obd::SupportBitSet(0x20, bits, 0x22));
}

TEST(FixedText, RoundsHalfAwayAndNeverSaysMinusZero) {
  // 2.25 is exact in binary, so this is a true half. Rounding halves to even, as printf commonly
  // does, would give 2.2.
  EXPECT_EQ(obd::FixedText(2.25, 1), "2.3");
  EXPECT_EQ(obd::FixedText(-2.25, 1), "-2.3");
  // Rounds to zero from below, where plain formatting would keep the sign and show "-0.0".
  EXPECT_EQ(obd::FixedText(-0.04, 1), "0.0");
  EXPECT_EQ(obd::FixedText(1500, 0), "1500");
}

}  // namespace
