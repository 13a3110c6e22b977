/*
 * Turns the raw bytes of an OBD-II answer into readings, and readings into text, metric or
 * imperial. The flat field table is grouped once into an index of PIDs, which the lookups by
 * number, name and position share and only read afterwards. A caller finds a Pid, picks one of its
 * fields and gives ReadField the answer's bytes; the Reading that comes back is still metric.
 * Conversion waits until ReadingText, which combines Shown and ShownDecimals, while UnitText
 * supplies the unit as a separate string.
 */
#include "obd/pids.h"

#include <array>
#include <cmath>
#include <cstdio>

#include "obd/pid_table.h"

namespace obd {

namespace {

constexpr int kMaxPids = 256;

// by_number has a slot for each value of a uint8_t, so FindPid needs no range check. Storing the
// position plus one leaves the initial zero free to mean a PID the table lacks.
struct Index {
  std::array<Pid, kMaxPids> pids{};
  int count = 0;
  std::array<int, kMaxPids> by_number{};  // index + 1, 0: none
};

const Index& TheIndex() {
  // Built on the first call and constant from then on; C++ runs this initialiser once even when
  // threads race to it. The Pid pointers handed out point into this static object, so they stay
  // valid.
  static const Index index = [] {
    Index built;
    const Field* fields = TableFields();
    for (int i = 0; i < TableFieldCount(); i++) {
      // Only the last Pid is compared, so a PID's fields must be neighbours in the table. Three
      // rows in a row with one number become one Pid with field_count 3, its fields pointer at the
      // first of them.
      if (built.count > 0 && built.pids[built.count - 1].number == fields[i].pid) {
        built.pids[built.count - 1].field_count++;
        continue;
      }
      built.pids[built.count] = {fields[i].pid, fields[i].bytes, &fields[i], 1};
      built.by_number[fields[i].pid] = ++built.count;
    }
    return built;
  }();
  return index;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view one, std::string_view other) {
  if (one.size() != other.size()) return false;
  for (size_t i = 0; i < one.size(); i++) {
    if (Lower(one[i]) != Lower(other[i])) return false;
  }
  return true;
}

int HexValue(char c) {
  c = Lower(c);
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Returns nullptr for a state without words, which ReadingText prints as "state N". Fuel system
// and secondary air states are single bits, so a raw 3, with two bits set, has no words.
const char* StateText(Kind kind, long raw) {
  switch (kind) {
    case Kind::kFuelSystem:
      switch (raw) {
        case 1: return "open loop, not yet warm";
        case 2: return "closed loop";
        case 4: return "open loop, load or deceleration";
        case 8: return "open loop, system fault";
        case 16: return "closed loop, feedback fault";
        default: return nullptr;
      }
    case Kind::kSecondaryAir:
      switch (raw) {
        case 1: return "upstream";
        case 2: return "downstream of the catalyst";
        case 4: return "from outside, or off";
        case 8: return "pump on for diagnosis";
        default: return nullptr;
      }
    case Kind::kObdStandard: {
      static constexpr const char* kStandards[] = {nullptr,         "OBD-II (CARB)",
                                                   "OBD (EPA)",     "OBD and OBD-II",
                                                   "OBD-I",         "no OBD",
                                                   "EOBD",          "EOBD and OBD-II",
                                                   "EOBD and OBD",  "EOBD, OBD and OBD-II",
                                                   "JOBD",          "JOBD and OBD-II",
                                                   "JOBD and EOBD", "JOBD, EOBD and OBD-II",
                                                   nullptr,         nullptr,
                                                   nullptr,         "EMD",
                                                   "EMD+",          "HD OBD-C",
                                                   "HD OBD",        "WWH OBD",
                                                   nullptr,         "HD EOBD-I",
                                                   "HD EOBD-I N",   "HD EOBD-II",
                                                   "HD EOBD-II N",  nullptr,
                                                   "OBDBr-1",       "OBDBr-2",
                                                   "KOBD",          "IOBD I",
                                                   "IOBD II",       "HD EOBD-IV"};
      // The bounds are tested before indexing. The nullptr slots keep later entries at their own
      // number, so that 17 is "EMD".
      return raw >= 0 && raw < static_cast<long>(std::size(kStandards)) ? kStandards[raw] : nullptr;
    }
    case Kind::kFuelType: {
      static constexpr const char* kTypes[] = {nullptr,
                                               "petrol",
                                               "methanol",
                                               "ethanol",
                                               "diesel",
                                               "LPG",
                                               "CNG",
                                               "propane",
                                               "electric",
                                               "bifuel, petrol",
                                               "bifuel, methanol",
                                               "bifuel, ethanol",
                                               "bifuel, LPG",
                                               "bifuel, CNG",
                                               "bifuel, propane",
                                               "bifuel, electric",
                                               "bifuel, electric and combustion",
                                               "hybrid, petrol",
                                               "hybrid, ethanol",
                                               "hybrid, diesel",
                                               "hybrid, electric",
                                               "hybrid, electric and combustion",
                                               "hybrid, regenerative",
                                               "bifuel, diesel"};
      return raw >= 0 && raw < static_cast<long>(std::size(kTypes)) ? kTypes[raw] : nullptr;
    }
    case Kind::kLinear: return nullptr;
  }
  return nullptr;
}

}  // namespace

const Pid* FindPid(uint8_t number) {
  const Index& index = TheIndex();
  int at = index.by_number[number];
  return at == 0 ? nullptr : &index.pids[at - 1];
}

const Pid* FindPidByName(std::string_view name) {
  const Index& index = TheIndex();
  for (int i = 0; i < index.count; i++) {
    const Pid& pid = index.pids[i];
    for (int f = 0; f < pid.field_count; f++) {
      if (SameName(name, pid.fields[f].short_name)) return &pid;
    }
  }
  std::string_view digits = name;
  // The size test leaves a bare "0x" whole, and it then fails on the x. "0x0C" becomes "0C", read
  // as 0 * 16 + 12 = 12; the limit of two digits keeps the number within a uint8_t.
  if (digits.size() > 2 && digits[0] == '0' && Lower(digits[1]) == 'x') digits.remove_prefix(2);
  if (digits.empty() || digits.size() > 2) return nullptr;
  int number = 0;
  for (char c : digits) {
    int digit = HexValue(c);
    if (digit < 0) return nullptr;
    number = number * 16 + digit;
  }
  return FindPid(static_cast<uint8_t>(number));
}

int PidCount() { return TheIndex().count; }
const Pid& PidAt(int index) { return TheIndex().pids[index]; }

Reading ReadField(const Field& field, const uint8_t* data, int length) {
  Reading reading{false, 0, nullptr};
  // Tested before data is touched, so a short answer counts as absent. A field with first 2 and
  // width 2 needs a length of 4.
  if (field.first + field.width > length) return reading;
  if (field.support_bit >= 0 && (length < 1 || (data[0] >> field.support_bit & 1) == 0)) return reading;
  uint32_t raw = 0;
  // The bytes 0x1A 0xF8 give 26 * 256 + 248 = 6904, which a scale of 0.25 makes 1726.
  for (int i = 0; i < field.width; i++) raw = raw << 8 | data[field.first + i];
  // Compared before any sign is applied: 0xFF matches 255 here, where a signed byte would already
  // be -1.
  if (field.unused_raw >= 0 && raw == static_cast<uint32_t>(field.unused_raw)) return reading;
  double number = static_cast<double>(raw);
  // Narrowing to the field's width puts the sign bit in place, so 0xFFFE becomes -2. A four-byte
  // field has no such step and stays unsigned.
  if (field.is_signed && field.width == 2) number = static_cast<int16_t>(static_cast<uint16_t>(raw));
  if (field.is_signed && field.width == 1) number = static_cast<int8_t>(static_cast<uint8_t>(raw));
  if (field.kind != Kind::kLinear) {
    // A second fuel system that is not there says 0.
    if (raw == 0) return reading;
    reading.present = true;
    reading.value = number;
    reading.text = StateText(field.kind, static_cast<long>(raw));
    return reading;
  }
  reading.present = true;
  reading.value = number * field.scale + field.offset;
  return reading;
}

// A unit converted here needs its imperial name in UnitText as well, or number and unit disagree:
// 100 C becomes 212, labelled "F". Units that fall to the default read the same in both systems.
double Shown(double metric, Unit unit, bool imperial) {
  if (!imperial) return metric;
  switch (unit) {
    case Unit::kCelsius: return metric * 1.8 + 32;
    case Unit::kKilopascal: return metric * 0.1450377377;
    case Unit::kPascal: return metric / 249.08891;
    case Unit::kKmPerHour:
    case Unit::kKilometre: return metric / 1.609344;
    case Unit::kGramsPerSecond: return metric * 60 / 453.59237;
    case Unit::kLitresPerHour: return metric / 3.785411784;
    case Unit::kNewtonMetre: return metric / 1.3558179483;
    default: return metric;
  }
}

const char* UnitText(Unit unit, bool imperial) {
  switch (unit) {
    case Unit::kNone: return "";
    case Unit::kPercent: return "%";
    case Unit::kCelsius: return imperial ? "F" : "C";
    case Unit::kKilopascal: return imperial ? "psi" : "kPa";
    case Unit::kPascal: return imperial ? "inH2O" : "Pa";
    case Unit::kRpm: return "rpm";
    case Unit::kKmPerHour: return imperial ? "mph" : "km/h";
    case Unit::kDegree: return "deg";
    case Unit::kGramsPerSecond: return imperial ? "lb/min" : "g/s";
    case Unit::kVolt: return "V";
    case Unit::kMilliampere: return "mA";
    case Unit::kSecond: return "s";
    case Unit::kMinute: return "min";
    case Unit::kKilometre: return imperial ? "mi" : "km";
    case Unit::kRatio: return "ratio";
    case Unit::kCount: return "count";
    case Unit::kLitresPerHour: return imperial ? "gal/h" : "L/h";
    case Unit::kNewtonMetre: return imperial ? "lb-ft" : "Nm";
    case Unit::kPpm: return "ppm";
    case Unit::kMilligramsPerStroke: return "mg/stroke";
  }
  return "";
}

// The imperial units of pressure and flow are larger, so they need more places to show the same
// detail: 1 kPa is about 0.145 psi, and 1 Pa only about 0.004 inH2O, hence a flat three places for
// that one.
int ShownDecimals(const Field& field, bool imperial) {
  if (!imperial) return field.decimals;
  switch (field.unit) {
    case Unit::kKilopascal:
    case Unit::kGramsPerSecond:
    case Unit::kLitresPerHour: return field.decimals + 1;
    case Unit::kPascal: return 3;
    default: return field.decimals;
  }
}

std::string FixedText(double value, int decimals) {
  double factor = std::pow(10.0, decimals);
  // Rounding here rather than in printf settles ties: 0.5 with no decimals gives 1, where printf
  // commonly gives 0.
  double rounded = std::round(value * factor) / factor;
  // With one decimal, -0.04 rounds to negative zero, which equals 0 and is replaced by the
  // positive one.
  if (rounded == 0) rounded = 0;  // no "-0"
  char text[48];
  std::snprintf(text, sizeof text, "%.*f", decimals, rounded);
  return text;
}

std::string ReadingText(const Field& field, const Reading& reading, bool imperial) {
  // The empty text keeps an absent field apart from one that reads zero.
  if (!reading.present) return "";
  if (field.kind != Kind::kLinear) {
    if (reading.text) return reading.text;
    return "state " + FixedText(reading.value, 0);
  }
  return FixedText(Shown(reading.value, field.unit, imperial), ShownDecimals(field, imperial));
}

bool SupportBitSet(uint8_t base, const uint8_t bits[4], uint8_t pid) {
  if (pid <= base || pid > base + 32) return false;
  int bit = pid - base - 1;
  // The first PID after base is the top bit of the first byte. For base 0 and PID 0x0C, bit is 11,
  // so bits[1] is shifted right by 4.
  return (bits[bit / 8] >> (7 - bit % 8) & 1) != 0;
}

}  // namespace obd
