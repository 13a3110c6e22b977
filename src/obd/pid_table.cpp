// The service 01 PIDs that have a scaling, by number. A PID of several values has a
// row for each, side by side; a sensor that byte A may say is missing names its bit.
#include "obd/pid_table.h"

namespace obd {

namespace {

using enum Unit;

// Makes 255 exactly 100 %, so one step is about 0.39 %. The 100.0 matters: with two integers the
// division would give 0. Absolute load uses the same scale on two bytes and can therefore go far
// above 100 %.
constexpr double kPercentOfByte = 100.0 / 255;
// A step of 0.78125 %. With the offset of -100 that goes with it, 0 is -100 %, 128 is 0 and 255 is
// about 99.2 %, so the top of the range never quite reaches 100.
constexpr double kTrimScale = 100.0 / 128;
// Spreads the 65536 values of two bytes over 0 to just under 2, which puts lambda 1.000 at 0x8000.
constexpr double kLambdaScale = 2.0 / 65536;

// The general builder for an unsigned number, which most of the others go through. The reading is
// raw * scale + offset, so scale is applied before offset and offset is in the final unit. `bytes`
// is the length of the PID's whole answer, while `first` and `width` pick this value out of it,
// with byte A as 0; first + width must not pass `bytes`. A support_bit of -1 means that no bit in
// the answer says whether the value is there.
constexpr Field Value(uint8_t pid, uint8_t bytes, const char* short_name, const char* name, uint8_t first,
                      uint8_t width, double scale, double offset, Unit unit, uint8_t decimals,
                      int8_t support_bit = -1) {
  // Members are filled by position, so this list, the one in Signed and the one in State must
  // follow the order in which Field declares them. Several neighbours are plain numbers, and a
  // swap between those would still compile.
  return {pid,   bytes,  short_name, name,     first,       width,         false,
          scale, offset, unit,       decimals, support_bit, Kind::kLinear, -1};
}
// For values that can fall below zero as two's complement, where Value expresses negatives through
// an offset instead. There is no offset parameter, as zero is raw 0. The evaporative pressure at
// 0.25 Pa a step reads 0xFFFC as -4, thus -1.00 Pa; taken as unsigned it would be 16383 Pa.
constexpr Field Signed(uint8_t pid, uint8_t bytes, const char* short_name, const char* name, uint8_t first,
                       uint8_t width, double scale, Unit unit, uint8_t decimals, int8_t support_bit = -1) {
  return {pid, bytes, short_name, name, first, width, true, scale, 0, unit, decimals, support_bit, Kind::kLinear, -1};
}
// One byte at A, the whole answer.
constexpr Field Byte(uint8_t pid, const char* short_name, const char* name, double scale, double offset, Unit unit,
                     uint8_t decimals) {
  // Answer length and width are both 1, so this does not suit a PID whose answer carries further
  // bytes, even when just byte A is wanted; 0x50 therefore uses Value with a length of 4.
  return Value(pid, 1, short_name, name, 0, 1, scale, offset, unit, decimals);
}
// Two bytes at A and B, the whole answer.
constexpr Field Word(uint8_t pid, const char* short_name, const char* name, double scale, double offset, Unit unit,
                     uint8_t decimals) {
  // A is the high byte. Engine speed as 0x1A 0xF8 is 6904, and at 0.25 a step that makes 1726 rpm.
  return Value(pid, 2, short_name, name, 0, 2, scale, offset, unit, decimals);
}
// For shares that run from none to full: raw 0x80 is 50.2 %, not 50, because the scale divides by
// 255. Values that can be negative belong to Trim or Torque.
constexpr Field Percent(uint8_t pid, const char* short_name, const char* name) {
  return Byte(pid, short_name, name, kPercentOfByte, 0, kPercent, 1);
}
// The offset of -40 lets an unsigned byte reach from -40 to 215 degrees in whole steps; raw 123 is
// 83. Temperatures in two bytes use a step of 0.1 with the same offset and are built elsewhere.
constexpr Field Temperature(uint8_t pid, const char* short_name, const char* name) {
  return Byte(pid, short_name, name, 1, -40, kCelsius, 0);
}
// A fuel trim: 128 is none, each step 1/128 of the whole.
constexpr Field Trim(uint8_t pid, uint8_t bytes, const char* short_name, const char* name, uint8_t first) {
  // Raw 144 gives 144 * 0.78125 - 100 = 12.5 %. `bytes` and `first` are parameters because the
  // same scaling serves a PID with one trim, such as 0x06, and one with two banks side by side,
  // such as 0x55. The EGR error of 0x2D is scaled alike and borrows this builder.
  return Value(pid, bytes, short_name, name, first, 1, kTrimScale, -100, kPercent, 1);
}
// A torque in percent of the reference: 125 is none.
constexpr Field Torque(uint8_t pid, uint8_t bytes, const char* short_name, const char* name, uint8_t first) {
  // One step is one percent, so the byte reaches from -125 to 130 %, and raw 200 is 75 %. PID 0x64
  // packs five of these into one answer, which is why the length and position are passed in.
  return Value(pid, bytes, short_name, name, first, 1, 1, -125, kPercent, 0);
}
// For a byte that is a code and not a quantity. `kind` tells which set of meanings applies, so it
// should be something other than kLinear, which marks the scaled numbers. Fuel system status takes
// two rows of the same PID, one for each byte.
constexpr Field State(uint8_t pid, uint8_t bytes, const char* short_name, const char* name, uint8_t first, Kind kind) {
  // Scale 1 and offset 0 keep the byte's own number, and there is no unit or decimal to show with
  // it.
  return {pid, bytes, short_name, name, first, 1, false, 1, 0, kNone, 0, -1, kind, -1};
}
// A narrow-band oxygen sensor: its voltage, and the trim it stands for (0xFF: not used for the trim).
constexpr Field O2Trim(uint8_t pid, const char* short_name, const char* name) {
  // The trim sits in byte B, hence position 1 in an answer of 2; O2Volts takes byte A of the same
  // PID.
  Field field = Trim(pid, 2, short_name, name, 1);
  // Without this mark 0xFF would scale to a believable 99.2 %. It is set on the copy made here and
  // not in Trim, because in an ordinary fuel trim 0xFF is a real reading.
  field.unused_raw = 0xFF;
  return field;
}
// Byte A in steps of 5 mV: raw 90 is 0.450 V and 255 is 1.275 V. The length is 2 although one byte
// is used, since it must match the O2Trim row that shares the PID.
constexpr Field O2Volts(uint8_t pid, const char* short_name, const char* name) {
  return Value(pid, 2, short_name, name, 0, 1, 0.005, 0, kVolt, 3);
}
// A wide-band sensor: lambda in A and B, then a voltage or a current in C and D.
constexpr Field Lambda(uint8_t pid, const char* short_name, const char* name) {
  // Takes the first half of the answer alone. The second half needs its own Value row at position
  // 2: in 0x24-0x2B a voltage of 8/65536 V a step, in 0x34-0x3B a current of 1/256 mA a step less
  // 128, so that raw 0x8000 is 0 mA.
  return Value(pid, 4, short_name, name, 0, 2, kLambdaScale, 0, kRatio, 3);
}
// A sensor's value that byte A says is there (bit `bit`), in `width` bytes at `first`.
constexpr Field Sensor(uint8_t pid, uint8_t bytes, const char* short_name, const char* name, uint8_t first,
                       uint8_t width, double scale, double offset, Unit unit, uint8_t decimals, int8_t bit) {
  // Differs from Value in that `bit` has no default: a row built this way cannot leave out its
  // presence bit by oversight. Byte A holds those bits, so `first` is at least 1. Bit 0 is the
  // lowest, and the coolant pair of 0x67 uses bits 0 and 1 for bytes B and C.
  return Value(pid, bytes, short_name, name, first, width, scale, offset, unit, decimals, bit);
}
// Nine bytes are the presence byte and four temperatures of two bytes each, so `first` is 1 + 2 *
// bit: sensor 3 has bit 2 and starts at 5. Raw 4400 is 400.0 degrees. The particulate filter
// temperatures of 0x7C have the same layout and use the first two places.
constexpr Field Exhaust(uint8_t pid, const char* short_name, const char* name, uint8_t first, int8_t bit) {
  return Sensor(pid, 9, short_name, name, first, 2, 0.1, -40, kCelsius, 1, bit);
}

// Rows are in ascending PID order, and those that share a PID stand together with the same answer
// length; keep both when adding one. No two rows have the same short name. A PID may use only part
// of its answer, as 0x6D does with 6 of its 11 bytes. Numbers without a row have no scaling here.
// The builders are constexpr, so the whole array is worked out at compile time and nothing has to
// be initialised before its first use.
constexpr Field kFields[] = {
    State(0x03, 2, "fuelsys1", "Fuel system 1 status", 0, Kind::kFuelSystem),
    State(0x03, 2, "fuelsys2", "Fuel system 2 status", 1, Kind::kFuelSystem),
    Percent(0x04, "load", "Calculated engine load"),
    Temperature(0x05, "coolant", "Engine coolant temperature"),
    Trim(0x06, 1, "stft1", "Short term fuel trim bank 1", 0),
    Trim(0x07, 1, "ltft1", "Long term fuel trim bank 1", 0),
    Trim(0x08, 1, "stft2", "Short term fuel trim bank 2", 0),
    Trim(0x09, 1, "ltft2", "Long term fuel trim bank 2", 0),
    Byte(0x0A, "fuelpress", "Fuel pressure (gauge)", 3, 0, kKilopascal, 0),
    Byte(0x0B, "map", "Intake manifold absolute pressure", 1, 0, kKilopascal, 0),
    Word(0x0C, "rpm", "Engine speed", 0.25, 0, kRpm, 0),
    Byte(0x0D, "speed", "Vehicle speed", 1, 0, kKmPerHour, 0),
    Byte(0x0E, "timing", "Timing advance", 0.5, -64, kDegree, 1),
    Temperature(0x0F, "intake", "Intake air temperature"),
    Word(0x10, "maf", "Mass air flow rate", 0.01, 0, kGramsPerSecond, 2),
    Percent(0x11, "throttle", "Throttle position"),
    State(0x12, 1, "secair", "Commanded secondary air status", 0, Kind::kSecondaryAir),
    O2Volts(0x14, "o2b1s1", "O2 sensor voltage bank 1 sensor 1"),
    O2Trim(0x14, "o2b1s1trim", "O2 sensor trim bank 1 sensor 1"),
    O2Volts(0x15, "o2b1s2", "O2 sensor voltage bank 1 sensor 2"),
    O2Trim(0x15, "o2b1s2trim", "O2 sensor trim bank 1 sensor 2"),
    O2Volts(0x16, "o2b1s3", "O2 sensor voltage bank 1 sensor 3"),
    O2Trim(0x16, "o2b1s3trim", "O2 sensor trim bank 1 sensor 3"),
    O2Volts(0x17, "o2b1s4", "O2 sensor voltage bank 1 sensor 4"),
    O2Trim(0x17, "o2b1s4trim", "O2 sensor trim bank 1 sensor 4"),
    O2Volts(0x18, "o2b2s1", "O2 sensor voltage bank 2 sensor 1"),
    O2Trim(0x18, "o2b2s1trim", "O2 sensor trim bank 2 sensor 1"),
    O2Volts(0x19, "o2b2s2", "O2 sensor voltage bank 2 sensor 2"),
    O2Trim(0x19, "o2b2s2trim", "O2 sensor trim bank 2 sensor 2"),
    O2Volts(0x1A, "o2b2s3", "O2 sensor voltage bank 2 sensor 3"),
    O2Trim(0x1A, "o2b2s3trim", "O2 sensor trim bank 2 sensor 3"),
    O2Volts(0x1B, "o2b2s4", "O2 sensor voltage bank 2 sensor 4"),
    O2Trim(0x1B, "o2b2s4trim", "O2 sensor trim bank 2 sensor 4"),
    State(0x1C, 1, "obdstd", "OBD standard of the vehicle", 0, Kind::kObdStandard),
    Word(0x1F, "runtime", "Run time since engine start", 1, 0, kSecond, 0),
    Word(0x21, "mildist", "Distance travelled with the lamp on", 1, 0, kKilometre, 0),
    Word(0x22, "railrel", "Fuel rail pressure relative to manifold", 0.079, 0, kKilopascal, 1),
    Word(0x23, "railgauge", "Fuel rail gauge pressure", 10, 0, kKilopascal, 0),
    Lambda(0x24, "wideb1s1", "Wide-band O2 equivalence ratio bank 1 sensor 1"),
    Value(0x24, 4, "wideb1s1v", "Wide-band O2 voltage bank 1 sensor 1", 2, 2, 8.0 / 65536, 0, kVolt, 3),
    Lambda(0x25, "wideb1s2", "Wide-band O2 equivalence ratio bank 1 sensor 2"),
    Value(0x25, 4, "wideb1s2v", "Wide-band O2 voltage bank 1 sensor 2", 2, 2, 8.0 / 65536, 0, kVolt, 3),
    Lambda(0x26, "wideb1s3", "Wide-band O2 equivalence ratio bank 1 sensor 3"),
    Value(0x26, 4, "wideb1s3v", "Wide-band O2 voltage bank 1 sensor 3", 2, 2, 8.0 / 65536, 0, kVolt, 3),
    Lambda(0x27, "wideb1s4", "Wide-band O2 equivalence ratio bank 1 sensor 4"),
    Value(0x27, 4, "wideb1s4v", "Wide-band O2 voltage bank 1 sensor 4", 2, 2, 8.0 / 65536, 0, kVolt, 3),
    Lambda(0x28, "wideb2s1", "Wide-band O2 equivalence ratio bank 2 sensor 1"),
    Value(0x28, 4, "wideb2s1v", "Wide-band O2 voltage bank 2 sensor 1", 2, 2, 8.0 / 65536, 0, kVolt, 3),
    Lambda(0x29, "wideb2s2", "Wide-band O2 equivalence ratio bank 2 sensor 2"),
    Value(0x29, 4, "wideb2s2v", "Wide-band O2 voltage bank 2 sensor 2", 2, 2, 8.0 / 65536, 0, kVolt, 3),
    Lambda(0x2A, "wideb2s3", "Wide-band O2 equivalence ratio bank 2 sensor 3"),
    Value(0x2A, 4, "wideb2s3v", "Wide-band O2 voltage bank 2 sensor 3", 2, 2, 8.0 / 65536, 0, kVolt, 3),
    Lambda(0x2B, "wideb2s4", "Wide-band O2 equivalence ratio bank 2 sensor 4"),
    Value(0x2B, 4, "wideb2s4v", "Wide-band O2 voltage bank 2 sensor 4", 2, 2, 8.0 / 65536, 0, kVolt, 3),
    Percent(0x2C, "egr", "Commanded EGR"),
    Trim(0x2D, 1, "egrerr", "EGR error", 0),
    Percent(0x2E, "purge", "Commanded evaporative purge"),
    Percent(0x2F, "fuel", "Fuel tank level"),
    Byte(0x30, "warmups", "Warm-ups since codes cleared", 1, 0, kCount, 0),
    Word(0x31, "clrdist", "Distance since codes cleared", 1, 0, kKilometre, 0),
    Signed(0x32, 2, "evap", "Evaporative system vapour pressure", 0, 2, 0.25, kPascal, 2),
    Byte(0x33, "baro", "Barometric pressure", 1, 0, kKilopascal, 0),
    Lambda(0x34, "widecb1s1", "Wide-band O2 equivalence ratio bank 1 sensor 1 (current)"),
    Value(0x34, 4, "widecb1s1ma", "Wide-band O2 current bank 1 sensor 1", 2, 2, 1.0 / 256, -128, kMilliampere, 2),
    Lambda(0x35, "widecb1s2", "Wide-band O2 equivalence ratio bank 1 sensor 2 (current)"),
    Value(0x35, 4, "widecb1s2ma", "Wide-band O2 current bank 1 sensor 2", 2, 2, 1.0 / 256, -128, kMilliampere, 2),
    Lambda(0x36, "widecb1s3", "Wide-band O2 equivalence ratio bank 1 sensor 3 (current)"),
    Value(0x36, 4, "widecb1s3ma", "Wide-band O2 current bank 1 sensor 3", 2, 2, 1.0 / 256, -128, kMilliampere, 2),
    Lambda(0x37, "widecb1s4", "Wide-band O2 equivalence ratio bank 1 sensor 4 (current)"),
    Value(0x37, 4, "widecb1s4ma", "Wide-band O2 current bank 1 sensor 4", 2, 2, 1.0 / 256, -128, kMilliampere, 2),
    Lambda(0x38, "widecb2s1", "Wide-band O2 equivalence ratio bank 2 sensor 1 (current)"),
    Value(0x38, 4, "widecb2s1ma", "Wide-band O2 current bank 2 sensor 1", 2, 2, 1.0 / 256, -128, kMilliampere, 2),
    Lambda(0x39, "widecb2s2", "Wide-band O2 equivalence ratio bank 2 sensor 2 (current)"),
    Value(0x39, 4, "widecb2s2ma", "Wide-band O2 current bank 2 sensor 2", 2, 2, 1.0 / 256, -128, kMilliampere, 2),
    Lambda(0x3A, "widecb2s3", "Wide-band O2 equivalence ratio bank 2 sensor 3 (current)"),
    Value(0x3A, 4, "widecb2s3ma", "Wide-band O2 current bank 2 sensor 3", 2, 2, 1.0 / 256, -128, kMilliampere, 2),
    Lambda(0x3B, "widecb2s4", "Wide-band O2 equivalence ratio bank 2 sensor 4 (current)"),
    Value(0x3B, 4, "widecb2s4ma", "Wide-band O2 current bank 2 sensor 4", 2, 2, 1.0 / 256, -128, kMilliampere, 2),
    Word(0x3C, "catb1s1", "Catalyst temperature bank 1 sensor 1", 0.1, -40, kCelsius, 1),
    Word(0x3D, "catb2s1", "Catalyst temperature bank 2 sensor 1", 0.1, -40, kCelsius, 1),
    Word(0x3E, "catb1s2", "Catalyst temperature bank 1 sensor 2", 0.1, -40, kCelsius, 1),
    Word(0x3F, "catb2s2", "Catalyst temperature bank 2 sensor 2", 0.1, -40, kCelsius, 1),
    Word(0x42, "module", "Control module voltage", 0.001, 0, kVolt, 3),
    Word(0x43, "absload", "Absolute load", kPercentOfByte, 0, kPercent, 1),
    Word(0x44, "lambda", "Commanded equivalence ratio", kLambdaScale, 0, kRatio, 3),
    Percent(0x45, "relthrottle", "Relative throttle position"),
    Temperature(0x46, "ambient", "Ambient air temperature"),
    Percent(0x47, "throttleb", "Absolute throttle position B"),
    Percent(0x48, "throttlec", "Absolute throttle position C"),
    Percent(0x49, "pedald", "Accelerator pedal position D"),
    Percent(0x4A, "pedale", "Accelerator pedal position E"),
    Percent(0x4B, "pedalf", "Accelerator pedal position F"),
    Percent(0x4C, "throttlecmd", "Commanded throttle actuator"),
    Word(0x4D, "miltime", "Time run with the lamp on", 1, 0, kMinute, 0),
    Word(0x4E, "clrtime", "Time since codes cleared", 1, 0, kMinute, 0),
    Value(0x4F, 4, "maxlambda", "Maximum equivalence ratio", 0, 1, 1, 0, kRatio, 0),
    Value(0x4F, 4, "maxo2v", "Maximum O2 sensor voltage", 1, 1, 1, 0, kVolt, 0),
    Value(0x4F, 4, "maxo2ma", "Maximum O2 sensor current", 2, 1, 1, 0, kMilliampere, 0),
    Value(0x4F, 4, "maxmap", "Maximum intake manifold pressure", 3, 1, 10, 0, kKilopascal, 0),
    Value(0x50, 4, "maxmaf", "Maximum air flow rate", 0, 1, 10, 0, kGramsPerSecond, 0),
    State(0x51, 1, "fueltype", "Fuel type", 0, Kind::kFuelType),
    Percent(0x52, "ethanol", "Ethanol fuel percentage"),
    Word(0x53, "evapabs", "Absolute evaporative system vapour pressure", 0.005, 0, kKilopascal, 3),
    Signed(0x54, 2, "evapwide", "Evaporative system vapour pressure (wide range)", 0, 2, 1, kPascal, 0),
    Trim(0x55, 2, "stso2b1", "Short term secondary O2 trim bank 1", 0),
    Trim(0x55, 2, "stso2b3", "Short term secondary O2 trim bank 3", 1),
    Trim(0x56, 2, "ltso2b1", "Long term secondary O2 trim bank 1", 0),
    Trim(0x56, 2, "ltso2b3", "Long term secondary O2 trim bank 3", 1),
    Trim(0x57, 2, "stso2b2", "Short term secondary O2 trim bank 2", 0),
    Trim(0x57, 2, "stso2b4", "Short term secondary O2 trim bank 4", 1),
    Trim(0x58, 2, "ltso2b2", "Long term secondary O2 trim bank 2", 0),
    Trim(0x58, 2, "ltso2b4", "Long term secondary O2 trim bank 4", 1),
    Word(0x59, "railabs", "Fuel rail absolute pressure", 10, 0, kKilopascal, 0),
    Percent(0x5A, "relpedal", "Relative accelerator pedal position"),
    Percent(0x5B, "hybridbat", "Hybrid battery pack remaining life"),
    Temperature(0x5C, "oil", "Engine oil temperature"),
    Word(0x5D, "injtiming", "Fuel injection timing", 1.0 / 128, -210, kDegree, 2),
    Word(0x5E, "fuelrate", "Engine fuel rate", 0.05, 0, kLitresPerHour, 2),
    Torque(0x61, 1, "demandtorque", "Driver's demand engine torque", 0),
    Torque(0x62, 1, "torque", "Actual engine torque", 0),
    Word(0x63, "reftorque", "Engine reference torque", 1, 0, kNewtonMetre, 0),
    Torque(0x64, 5, "torqueidle", "Engine torque at idle", 0),
    Torque(0x64, 5, "torque1", "Engine torque at point 1", 1),
    Torque(0x64, 5, "torque2", "Engine torque at point 2", 2),
    Torque(0x64, 5, "torque3", "Engine torque at point 3", 3),
    Torque(0x64, 5, "torque4", "Engine torque at point 4", 4),
    Sensor(0x66, 5, "mafa", "Mass air flow sensor A", 1, 2, 1.0 / 32, 0, kGramsPerSecond, 2, 0),
    Sensor(0x66, 5, "mafb", "Mass air flow sensor B", 3, 2, 1.0 / 32, 0, kGramsPerSecond, 2, 1),
    Sensor(0x67, 3, "coolant1", "Engine coolant temperature sensor 1", 1, 1, 1, -40, kCelsius, 0, 0),
    Sensor(0x67, 3, "coolant2", "Engine coolant temperature sensor 2", 2, 1, 1, -40, kCelsius, 0, 1),
    Sensor(0x68, 7, "intake1", "Intake air temperature sensor 1", 1, 1, 1, -40, kCelsius, 0, 0),
    Sensor(0x68, 7, "intake2", "Intake air temperature sensor 2", 2, 1, 1, -40, kCelsius, 0, 1),
    Sensor(0x69, 7, "egrcmd", "Commanded EGR A duty cycle", 1, 1, kPercentOfByte, 0, kPercent, 1, 0),
    Sensor(0x69, 7, "egract", "Actual EGR A duty cycle", 2, 1, kPercentOfByte, 0, kPercent, 1, 1),
    Sensor(0x69, 7, "egraerr", "EGR A error", 3, 1, kTrimScale, -100, kPercent, 1, 2),
    Sensor(0x6A, 5, "airflowcmd", "Commanded diesel intake air flow A", 1, 1, kPercentOfByte, 0, kPercent, 1, 0),
    Sensor(0x6A, 5, "airflowpos", "Diesel intake air flow position A", 2, 1, kPercentOfByte, 0, kPercent, 1, 1),
    Sensor(0x6B, 5, "egrtemp1", "EGR temperature bank 1 sensor 1", 1, 1, 1, -40, kCelsius, 0, 0),
    Sensor(0x6B, 5, "egrtemp2", "EGR temperature bank 1 sensor 2", 2, 1, 1, -40, kCelsius, 0, 1),
    Sensor(0x6C, 5, "throttleacmd", "Commanded throttle actuator A", 1, 1, kPercentOfByte, 0, kPercent, 1, 0),
    Sensor(0x6C, 5, "throttlearel", "Relative throttle position A", 2, 1, kPercentOfByte, 0, kPercent, 1, 1),
    Sensor(0x6D, 11, "railcmd", "Commanded fuel rail pressure A", 1, 2, 10, 0, kKilopascal, 0, 0),
    Sensor(0x6D, 11, "railact", "Fuel rail pressure A", 3, 2, 10, 0, kKilopascal, 0, 1),
    Sensor(0x6D, 11, "railtemp", "Fuel rail temperature A", 5, 1, 1, -40, kCelsius, 0, 2),
    Sensor(0x6E, 9, "injcmd", "Commanded injection control pressure A", 1, 2, 10, 0, kKilopascal, 0, 0),
    Sensor(0x6E, 9, "injact", "Injection control pressure A", 3, 2, 10, 0, kKilopascal, 0, 1),
    Sensor(0x6F, 3, "turboina", "Turbocharger compressor inlet pressure A", 1, 1, 1, 0, kKilopascal, 0, 0),
    Sensor(0x6F, 3, "turboinb", "Turbocharger compressor inlet pressure B", 2, 1, 1, 0, kKilopascal, 0, 1),
    Sensor(0x70, 10, "boostcmd", "Commanded boost pressure A", 1, 2, 0.03125, 0, kKilopascal, 1, 0),
    Sensor(0x70, 10, "boost", "Boost pressure A", 3, 2, 0.03125, 0, kKilopascal, 1, 1),
    Sensor(0x73, 5, "exhpress1", "Exhaust pressure bank 1", 1, 2, 0.01, 0, kKilopascal, 2, 0),
    Sensor(0x73, 5, "exhpress2", "Exhaust pressure bank 2", 3, 2, 0.01, 0, kKilopascal, 2, 1),
    Sensor(0x74, 5, "turborpma", "Turbocharger A speed", 1, 2, 10, 0, kRpm, 0, 0),
    Sensor(0x74, 5, "turborpmb", "Turbocharger B speed", 3, 2, 10, 0, kRpm, 0, 1),
    Sensor(0x77, 5, "cactemp", "Charge air cooler temperature bank 1 sensor 1", 1, 1, 1, -40, kCelsius, 0, 0),
    Exhaust(0x78, "egt11", "Exhaust gas temperature bank 1 sensor 1", 1, 0),
    Exhaust(0x78, "egt12", "Exhaust gas temperature bank 1 sensor 2", 3, 1),
    Exhaust(0x78, "egt13", "Exhaust gas temperature bank 1 sensor 3", 5, 2),
    Exhaust(0x78, "egt14", "Exhaust gas temperature bank 1 sensor 4", 7, 3),
    Exhaust(0x79, "egt21", "Exhaust gas temperature bank 2 sensor 1", 1, 0),
    Exhaust(0x79, "egt22", "Exhaust gas temperature bank 2 sensor 2", 3, 1),
    Exhaust(0x79, "egt23", "Exhaust gas temperature bank 2 sensor 3", 5, 2),
    Exhaust(0x79, "egt24", "Exhaust gas temperature bank 2 sensor 4", 7, 3),
    Signed(0x7A, 7, "dpfdelta1", "Particulate filter pressure drop bank 1", 1, 2, 0.01, kKilopascal, 2, 0),
    Signed(0x7B, 7, "dpfdelta2", "Particulate filter pressure drop bank 2", 1, 2, 0.01, kKilopascal, 2, 0),
    Exhaust(0x7C, "dpfin1", "Particulate filter inlet temperature bank 1", 1, 0),
    Exhaust(0x7C, "dpfout1", "Particulate filter outlet temperature bank 1", 3, 1),
    Sensor(0x7F, 13, "enginetime", "Total engine run time", 1, 4, 1, 0, kSecond, 0, 0),
    Sensor(0x7F, 13, "idletime", "Total idle run time", 5, 4, 1, 0, kSecond, 0, 1),
    Sensor(0x7F, 13, "ptotime", "Total run time with PTO active", 9, 4, 1, 0, kSecond, 0, 2),
    Sensor(0x83, 5, "nox1", "NOx sensor 1 concentration", 1, 2, 1, 0, kPpm, 0, 0),
    Sensor(0x83, 5, "nox2", "NOx sensor 2 concentration", 3, 2, 1, 0, kPpm, 0, 1),
    Temperature(0x84, "manifoldtemp", "Manifold surface temperature"),
    Sensor(0x87, 5, "mapa", "Intake manifold absolute pressure A", 1, 2, 1.0 / 32, 0, kKilopascal, 1, 0),
    Sensor(0x87, 5, "mapb", "Intake manifold absolute pressure B", 3, 2, 1.0 / 32, 0, kKilopascal, 1, 1),
    Torque(0x8E, 1, "friction", "Engine friction torque", 0),
    Word(0xA2, "cylfuel", "Cylinder fuel rate", 1.0 / 32, 0, kMilligramsPerStroke, 2),
    Sensor(0xA4, 4, "gearratio", "Transmission gear ratio", 2, 2, 0.001, 0, kRatio, 3, 1),
    Value(0xA6, 4, "odometer", "Odometer", 0, 4, 0.1, 0, kKilometre, 1),
};

}  // namespace

// Points at static storage, so the caller must not free it and may keep it for the life of the
// program. There is no end marker after the last row; walk it with TableFieldCount.
const Field* TableFields() { return kFields; }
// Counts rows, not PIDs: the four maxima of 0x4F add four. Taken from the array's size, it follows
// the table by itself when rows come or go.
int TableFieldCount() { return static_cast<int>(sizeof kFields / sizeof kFields[0]); }

}  // namespace obd
