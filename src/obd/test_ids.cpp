/*
 * Puts the test results of service 06 into numbers and words. For a result with a scaling ID,
 * FindScalingUnit gives the row that ScaledTestValue and ScaledTestText apply to the raw bytes,
 * the unit staying a separate string. OlderTestValue does without that table and takes scale and
 * unit from the test ID itself. MonitorIdName and TestIdName fall back to the ID in hex, so any
 * byte gets some text.
 */
#include "obd/test_ids.h"

#include <cmath>
#include <cstdio>

#include "base/hex.h"

namespace {

// Binary fractions where the unit is one: a count of 1/32768 is the standard's
// "0.0000305".
constexpr double kBy32768 = 1.0 / 32768;
constexpr double kBy256 = 1.0 / 256;
constexpr double kBy8192Milli = 1000.0 / 8192;  // 0.122 mV
// The largest unsigned count, 65535, stands for 100 %.
constexpr double kBy65535Percent = 100.0 / 65535;
// A signed count ends at 32767, so that value stands for 100 % here.
constexpr double kBy32767Percent = 100.0 / 32767;

// The columns are ID, scale, offset, decimals and unit. Under 0x16 a raw 800 is 800 * 0.1 - 40 =
// 40.0 C; under 0x39 the offset puts zero at a raw 32768. The signed rows need no offset, as their
// counts go below zero by themselves.
constexpr ScalingUnit kScalings[] = {
    // Unsigned.
    {0x01, 1, 0, 0, ""},
    {0x02, 0.1, 0, 1, ""},
    {0x03, 0.01, 0, 2, ""},
    {0x04, 0.001, 0, 3, ""},
    {0x05, kBy32768, 0, 7, ""},
    {0x06, 0.000305, 0, 6, ""},
    {0x07, 0.25, 0, 2, "rpm"},
    {0x08, 0.01, 0, 2, "km/h"},
    {0x09, 1, 0, 0, "km/h"},
    {0x0A, kBy8192Milli, 0, 3, "mV"},
    {0x0B, 0.001, 0, 3, "V"},
    {0x0C, 0.01, 0, 2, "V"},
    {0x0D, kBy256, 0, 5, "mA"},
    {0x0E, 0.001, 0, 3, "A"},
    {0x0F, 0.01, 0, 2, "A"},
    {0x10, 1, 0, 0, "ms"},
    {0x11, 100, 0, 0, "ms"},
    {0x12, 1, 0, 0, "s"},
    {0x13, 1, 0, 0, "mOhm"},
    {0x14, 1, 0, 0, "Ohm"},
    {0x15, 1, 0, 0, "kOhm"},
    {0x16, 0.1, -40, 1, "C"},
    {0x17, 0.01, 0, 2, "kPa"},
    {0x18, 0.0117, 0, 4, "kPa"},
    {0x19, 0.079, 0, 3, "kPa"},
    {0x1A, 1, 0, 0, "kPa"},
    {0x1B, 10, 0, 0, "kPa"},
    {0x1C, 0.01, 0, 2, "deg"},
    {0x1D, 0.5, 0, 1, "deg"},
    {0x1E, kBy32768, 0, 7, "lambda"},
    {0x1F, 0.05, 0, 2, "A/F"},
    {0x20, kBy256, 0, 5, ""},
    {0x21, 1, 0, 0, "mHz"},
    {0x22, 1, 0, 0, "Hz"},
    {0x23, 1, 0, 0, "kHz"},
    {0x24, 1, 0, 0, "counts"},
    {0x25, 1, 0, 0, "km"},
    {0x26, 0.1, 0, 1, "mV/ms"},
    {0x27, 0.01, 0, 2, "g/s"},
    {0x28, 1, 0, 0, "g/s"},
    {0x29, 0.25, 0, 2, "Pa/s"},
    {0x2A, 0.001, 0, 3, "kg/h"},
    {0x2B, 1, 0, 0, "switches"},
    {0x2C, 0.01, 0, 2, "g/cyl"},
    {0x2D, 0.01, 0, 2, "mg/stroke"},
    {0x2E, 1, 0, 0, ""},  // 0 false, anything else true
    {0x2F, 0.01, 0, 2, "%"},
    {0x30, kBy65535Percent, 0, 3, "%"},
    {0x31, 0.001, 0, 3, "L"},
    {0x32, 0.0007747, 0, 5, "mm"},
    {0x33, 1.0 / 4096, 0, 5, "lambda"},
    {0x34, 1, 0, 0, "min"},
    {0x35, 10, 0, 0, "ms"},
    {0x36, 0.01, 0, 2, "g"},
    {0x37, 0.1, 0, 1, "g"},
    {0x38, 1, 0, 0, "g"},
    {0x39, 0.01, -327.68, 2, "%"},
    {0x3A, 0.001, 0, 3, "g"},
    {0x3B, 0.0001, 0, 4, "g"},
    {0x3C, 0.1, 0, 1, "us"},
    {0x3D, 0.01, 0, 2, "mA"},
    {0x3E, 1.0 / 16384, 0, 5, "mm2"},
    {0x3F, 0.01, 0, 2, "L"},
    {0x40, 1, 0, 0, "ppm"},
    {0x41, 0.01, 0, 2, "uA"},
    // Signed: the two bytes a number of two's complement.
    {0x81, 1, 0, 0, ""},
    {0x82, 0.1, 0, 1, ""},
    {0x83, 0.01, 0, 2, ""},
    {0x84, 0.001, 0, 3, ""},
    {0x85, kBy32768, 0, 7, ""},
    {0x86, 0.000305, 0, 6, ""},
    {0x8A, kBy8192Milli, 0, 3, "mV"},
    {0x8B, 0.001, 0, 3, "V"},
    {0x8C, 0.01, 0, 2, "V"},
    {0x8D, kBy256, 0, 5, "mA"},
    {0x8E, 0.001, 0, 3, "A"},
    {0x90, 1, 0, 0, "ms"},
    {0x96, 0.1, 0, 1, "C"},
    {0x9C, 0.01, 0, 2, "deg"},
    {0x9D, 0.5, 0, 1, "deg"},
    {0xA8, 1, 0, 0, "g/s"},
    {0xA9, 0.25, 0, 2, "Pa/s"},
    {0xAD, 0.01, 0, 2, "mg/stroke"},
    {0xAE, 0.1, 0, 1, "mg/stroke"},
    {0xAF, 0.01, 0, 2, "%"},
    {0xB0, kBy32767Percent, 0, 3, "%"},
    {0xB1, 2, 0, 0, "mV/s"},
    {0xFC, 0.01, 0, 2, "kPa"},
    {0xFD, 0.001, 0, 3, "kPa"},
    {0xFE, 0.25, 0, 2, "Pa"},
};

Str255 Fixed(double amount, int decimals) {
  char text[48];
  std::snprintf(text, sizeof text, "%.*f", decimals, amount);
  // "-0.00" is no amount a test sends.
  if (text[0] == '-' && std::fabs(amount) < 0.5 * std::pow(10.0, -decimals)) return Str255(text + 1);
  return Str255(text);
}

const char* const kSensors[] = {"sensor 1", "sensor 2", "sensor 3", "sensor 4"};

// Bank and sensor of the sixteen IDs from `first`, four sensors a bank.
Str255 BankSensor(const char* what, uint8_t mid, uint8_t first) {
  // mid must not be below first, or the index turns negative. 0x06 counted from 0x01 gives n = 5,
  // which is bank 5 / 4 + 1 = 2 and kSensors[1], "sensor 2".
  int n = mid - first;
  return Str255(what) + " bank " + IntToStr(n / 4 + 1) + " " + kSensors[n % 4];
}

Str255 Bank(const char* what, uint8_t mid, uint8_t first) {
  return Str255(what) + " bank " + IntToStr(mid - first + 1);
}

}  // namespace

// The pointer leads into a constant table and stays valid for the whole run. Check it for nullptr
// before going on to ScaledTestValue, which takes a reference.
const ScalingUnit* FindScalingUnit(uint8_t id) {
  for (const ScalingUnit& scaling : kScalings) {
    if (scaling.id == id) return &scaling;
  }
  return nullptr;
}

bool ScalingIsSigned(uint8_t id) { return id >= 0x80; }

double ScaledTestValue(const ScalingUnit& scaling, uint16_t raw) {
  // The scaling ID decides the sign, not raw: 0xFFF6 is -10 under 0x82 and gives -1.0, but 65526
  // under 0x02 and gives 6552.6. The cast to int16_t must come before the widening to double,
  // which would keep 65526.
  double count = ScalingIsSigned(scaling.id) ? static_cast<double>(static_cast<int16_t>(raw)) : raw;
  return count * scaling.scale + scaling.offset;
}

Str255 ScaledTestText(const ScalingUnit& scaling, uint16_t raw) {
  return Fixed(ScaledTestValue(scaling, raw), scaling.decimals);
}

Str255 MonitorIdName(uint8_t mid) {
  // The ranges do not overlap, so their order is free. The lower bound is passed on as first,
  // which makes 0x22 "Catalyst bank 2"; change the two together.
  if (mid >= 0x01 && mid <= 0x10) return BankSensor("O2 sensor", mid, 0x01);
  if (mid >= 0x21 && mid <= 0x24) return Bank("Catalyst", mid, 0x21);
  if (mid >= 0x31 && mid <= 0x34) return Bank("EGR", mid, 0x31);
  if (mid >= 0x35 && mid <= 0x38) return Bank("VVT", mid, 0x35);
  switch (mid) {
    case 0x39: return "EVAP (cap off, 0.150\")";
    case 0x3A: return "EVAP (0.090\")";
    case 0x3B: return "EVAP (0.040\")";
    case 0x3C: return "EVAP (0.020\")";
    case 0x3D: return "Purge flow";
    default: break;
  }
  if (mid >= 0x41 && mid <= 0x50) return BankSensor("O2 sensor heater", mid, 0x41);
  if (mid >= 0x61 && mid <= 0x64) return Bank("Heated catalyst", mid, 0x61);
  if (mid >= 0x71 && mid <= 0x74) return Str255("Secondary air ") + IntToStr(mid - 0x70);
  if (mid >= 0x81 && mid <= 0x84) return Bank("Fuel system", mid, 0x81);
  if (mid >= 0x85 && mid <= 0x88) return Bank("Boost pressure", mid, 0x85);
  if (mid >= 0x90 && mid <= 0x91) return Bank("NOx adsorber", mid, 0x90);
  if (mid >= 0x98 && mid <= 0x99) return Bank("NOx catalyst", mid, 0x98);
  if (mid == 0xA1) return "Misfire, all cylinders";
  // Cylinder 1 is 0xA2, because 0xA1 stands for all cylinders together; 0xAD is cylinder 12.
  if (mid >= 0xA2 && mid <= 0xAD) return Str255("Misfire cylinder ") + IntToStr(mid - 0xA1);
  if (mid >= 0xB0 && mid <= 0xB1) return Bank("PM filter", mid, 0xB0);
  // IDs in the gaps between the ranges end here, such as 0x11, and so do support IDs such as 0x20.
  return Str255("Monitor ") + HexByte(mid);
}

Str255 TestIdName(uint8_t tid) {
  switch (tid) {
    case 0x01: return "Rich to lean threshold voltage";
    case 0x02: return "Lean to rich threshold voltage";
    case 0x03: return "Low voltage for switch time";
    case 0x04: return "High voltage for switch time";
    case 0x05: return "Rich to lean switch time";
    case 0x06: return "Lean to rich switch time";
    case 0x07: return "Lowest voltage of the test";
    case 0x08: return "Highest voltage of the test";
    case 0x09: return "Time between transitions";
    case 0x0A: return "Sensor period";
    case 0x0B: return "Misfires, last ten drives";
    case 0x0C: return "Misfires, this drive";
    default: break;
  }
  if (tid >= 0x80) return Str255("Maker's test ") + HexByte(tid);
  return Str255("Test ") + HexByte(tid);
}

// text and unit are set on every path, whatever is returned. A raw 90 under 0x01 is 90 * 0.005,
// "0.450" V, and 25 under 0x09 is 25 * 0.04, "1.00" s.
bool OlderTestValue(uint8_t tid, uint16_t raw, Str255& text, const char*& unit) {
  switch (tid) {
    case 0x01:
    case 0x02:
    case 0x03:
    case 0x04:
    case 0x07:
    case 0x08:
      text = Fixed(raw * 0.005, 3);
      unit = "V";
      return true;
    case 0x05:
    case 0x06:
      text = Fixed(raw * 0.004, 3);
      unit = "s";
      return true;
    case 0x09:
    case 0x0A:
      text = Fixed(raw * 0.04, 2);
      unit = "s";
      return true;
    default:
      // The misfire counts 0x0B and 0x0C come here too: a plain number, no unit, and false.
      text = IntToStr(raw);
      unit = "";
      return false;
  }
}
