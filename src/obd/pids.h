// The values of service 01 (and of the freeze frame, service 02): what each PID holds,
// how its bytes become a value, in which unit, metric or imperial.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace obd {

enum class Unit : uint8_t {
  kNone,
  kPercent,
  kCelsius,
  kKilopascal,
  kPascal,
  kRpm,
  kKmPerHour,
  kDegree,
  kGramsPerSecond,
  kVolt,
  kMilliampere,
  kSecond,
  kMinute,
  kKilometre,
  kRatio,  // an equivalence ratio, lambda
  kCount,
  kLitresPerHour,
  kNewtonMetre,
  kPpm,
  kMilligramsPerStroke,
};

// How a field's bytes are read.
enum class Kind : uint8_t {
  kLinear,        // raw * scale + offset
  kFuelSystem,    // one of the five states of a fuel system, 0 for no such system
  kSecondaryAir,  // where the secondary air goes
  kObdStandard,   // which standard the vehicle was built to
  kFuelType,
};

// One value of a PID: most PIDs hold one, an oxygen sensor's a voltage and a trim, a
// few up to eight.
struct Field {
  uint8_t pid;
  uint8_t bytes;  // the PID's whole answer
  const char* short_name;
  const char* name;
  uint8_t first;  // its first byte: 0 is A
  uint8_t width;  // 1, 2 or 4 bytes, most significant first
  bool is_signed;
  double scale;
  double offset;
  Unit unit;
  uint8_t decimals;
  // The bit of byte A that says this sensor is there, or -1: always there.
  int8_t support_bit;
  Kind kind;
  // A raw value that means "not used" (0xFF in an oxygen sensor's trim byte), or -1.
  int32_t unused_raw;
};

// A PID's fields, consecutive in the table.
struct Pid {
  uint8_t number;
  uint8_t bytes;
  const Field* fields;
  int field_count;
};

// The PID, or nullptr when the table has no such PID.
const Pid* FindPid(uint8_t number);
// A PID by a field's short name ("rpm", "o2b1s1"), any case, or by its number in hex
// ("0C", "0x0c"); nullptr when it is neither.
const Pid* FindPidByName(std::string_view name);
// Every PID of the table, in number order.
int PidCount();
const Pid& PidAt(int index);

// A field read from the bytes of an answer (data: the bytes after the PID).
struct Reading {
  bool present;      // false: too few bytes, a sensor the PID says is not there, "not used"
  double value;      // metric; for a state, its raw number
  const char* text;  // a state's words, nullptr for a number
};
Reading ReadField(const Field& field, const uint8_t* data, int length);

// The value in the unit shown: the metric one, or with `imperial` the customary one.
double Shown(double metric, Unit unit, bool imperial);
const char* UnitText(Unit unit, bool imperial);
int ShownDecimals(const Field& field, bool imperial);
// The reading as text in the unit shown, its decimals fixed ("12.5", "-3", "closed loop").
std::string ReadingText(const Field& field, const Reading& reading, bool imperial);
// A number with `decimals` places, rounded half away from zero ("-0.5", "1500").
std::string FixedText(double value, int decimals);

// The support bits of "41 00" (or 20, 40, ...): whether `pid` is among the 32 after `base`.
bool SupportBitSet(uint8_t base, const uint8_t bits[4], uint8_t pid);

}  // namespace obd
