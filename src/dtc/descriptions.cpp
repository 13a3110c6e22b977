/*
 * Looks up the English text for a formatted trouble code such as "P0301". CodeDescriptionText
 * first turns away codes outside the P0 group; RowNumber then reads the digits behind "P0" as a
 * number, and a linear search compares it with the rows of a constant table. A code of the group
 * without a row gets a sentence that repeats the code, so the caller has text to show either way.
 * Nothing is kept between calls.
 */
#include "dtc/dtc.h"

namespace {

struct CodeRow {
  // Written without the leading zero: a row for P0030 would need 30, because 030 is an octal
  // literal in C++ and means 24.
  int number;
  // A literal or one of the shared texts below; it becomes a Str255 only when its row is returned.
  const char* text;
};

constexpr const char* kCrankshaft = "Crankshaft Position sensor circuit.";
// Rows 420 and 421 both point here, so a change of wording reaches the two together; the text for
// bank 2 serves 430 and 431 in the same way.
constexpr const char* kCatalystBank1 = "Catalyst system efficiency below threshold. (Bank 1)";
constexpr const char* kCatalystBank2 = "Catalyst system efficiency below threshold. (Bank 2)";

// The powertrain codes of the P0 group, by the three digits after "P0".
constexpr CodeRow kDescriptions[] = {
    {101, "Mass Air Flow (MAF) sensor error."},
    {102, "Mass Air Flow (MAF) sensor circuit - low frequency detected."},
    {103, "Mass Air Flow (MAF) sensor - high frequency detected."},
    {106, "Manifold Absolute Pressure (MAP) sensor performance fault."},
    {107, "Manifold Absolute Pressure (MAP) sensor circuit low input."},
    {108, "Manifold Absolute Pressure (MAP) sensor circuit high input."},
    {112, "Intake Air Temperature (IAT) sensor circuit low input."},
    {113, "Intake Air Temperature (IAT) sensor circuit high input."},
    {117, "Engine Coolant Temperature (ECT) sensor circuit low input."},
    {118, "Engine Coolant Temperature (ECT) sensor circuit high input."},
    {121, "Throttle Position Sensor (TPS) range/performance fault."},
    {122, "Throttle Position Sensor (TPS) circuit low input."},
    {123, "Throttle Position Sensor (TPS) circuit high input."},
    {125, "Engine Coolant Temperature (ECT) takes too long to enter closed loop"},
    {131, "Upstream heated O2 sensor circuit low voltage. (Bank 1, Sensor 1)"},
    {132, "Upstream heated O2 sensor circuit high voltage. (Bank 1, Sensor 1)"},
    {133, "Upstream heated O2 sensor slow response. (lazy sensor) (Bank 1, Sensor 1)"},
    {134, "Upstream heated O2 sensor insufficient activity. (Bank 1, Sensor 1)"},
    {135, "Upstream heated O2 sensor - heater circuit fault. (Bank 1, Sensor 1)"},
    {137, "Downstream heated O2 sensor circuit low voltage. (Bank 1, Sensor 2)"},
    {138, "Downstream heated O2 sensor circuit high voltage. (Bank 1, Sensor 2)"},
    {140, "Downstream heated O2 sensor insufficient activity. (Bank 1, Sensor 2)"},
    {141, "O2 sensor heater circuit fault. (Bank 1, Sensor 2)"},
    {171, "System Adaptive fuel too lean."},
    {172, "System Adaptive fuel too rich."},
    {191, "Injector Pressure sensor system performance."},
    {192, "Injector Pressure sensor circuit low input."},
    {193, "Injector Pressure sensor circuit high input."},
    {300, "Cylinder misfire detected. (random)"},
    {301, "Cylinder number 1 misfire detected."},
    {302, "Cylinder number 2 misfire detected."},
    {303, "Cylinder number 3 misfire detected."},
    {304, "Cylinder number 4 misfire detected."},
    {305, "Cylinder number 5 misfire detected."},
    {306, "Cylinder number 6 misfire detected."},
    {321, "Crankshaft Position sensor circuit fault."},
    {325, "Knock sensor circuit fault."},
    {326, "Knock sensor circuit performance."},
    {327, "Knock sensor noise channel - low voltage."},
    {335, kCrankshaft},
    {336, "Crankshaft reference signal circuit."},
    {341, kCrankshaft},
    {342, kCrankshaft},
    {351, "COP ignition coil 1 primary circuit fault."},
    {352, "COP ignition coil 2 primary circuit fault."},
    {353, "COP ignition coil 3 primary circuit fault."},
    {354, "COP ignition coil 4 primary circuit fault."},
    {400, "EGR flow fault."},
    {401, "EGR insufficient flow detected."},
    {402, "EGR excessive flow detected."},
    {420, kCatalystBank1},
    {421, kCatalystBank1},
    {430, kCatalystBank2},
    {431, kCatalystBank2},
    {441, "EVAP incorrect purge flow."},
    {443, "EVAP VMW circuit fault."},
    {452, "EVAP fuel tank pressure sensor low input."},
    {453, "EVAP fuel tank pressure sensor high input."},
    {502, "VSS circuit low input."},
    {503, "VSS circuit range performance."},
    {506, "IAC system rpm lower than expected."},
    {507, "IAC system rpm higher than expected."},
    {530, "A/C refrigerant pressure sensor circuit."},
    {560, "System Voltage out of range."},
    {600, "PCM serial data communication link fault."},
    {601, "PCM memory problem."},
    {602, "PCM control module programming error."},
    {650, "Quad driver module circuit."},
    {703, "TCC brake switch input circuit fault."},
    {705, "Transaxle Range sensor circuit malfunction."},
    {706, "Transaxle Range sensor performance."},
    {712, "Transaxle fluid temperature sensor circuit low input."},
    {713, "Transaxle fluid temperature sensor circuit high input."},
    {740, "TCC circuit fault."},
    {755, "Shift solenoid circuit fault."},
};
// Catches a row lost or added by accident: whoever changes the table on purpose has to change 75
// as well. It does not check the numbers; of two rows with the same number the search would only
// ever return the first.
static_assert(sizeof(kDescriptions) / sizeof(kDescriptions[0]) == 75);

// The three characters as a decimal number; 0, which no row has, when any is not a digit.
int RowNumber(const Str255& code) {
  // Str255 counts from 1, so this takes "301" out of "P0301". A shorter code gives fewer digits,
  // and characters behind the fifth are ignored.
  Str255 digits = Copy(code, 3, 3);
  if (digits.Empty()) return 0;
  int n = 0;
  for (int i = 1; i <= digits.Length(); i++) {
    if (digits[i] < '0' || digits[i] > '9') return 0;
    // For "301" n becomes 3, 30, 301. A code cut short, "P030", gives 30, which finds nothing
    // because the lowest row is 101.
    n = n * 10 + (digits[i] - '0');
  }
  return n;
}

}  // namespace

Str255 CodeDescriptionText(const Str255& code) {
  // RowNumber never looks at the first two characters, so without this test "C0301" would get the
  // text of P0301.
  if (Copy(code, 1, 2) != Str255("P0")) return "No description available. Non-Powertrain code.";
  // A result of 0 needs no branch of its own: it matches no row, and the search runs out to the
  // sentence at the end.
  int number = RowNumber(code);
  // The search does not rely on the ascending order of the rows, so a new row works wherever it
  // stands.
  for (const CodeRow& row : kDescriptions) {
    if (row.number == number) return row.text;
  }
  return Str255("No description available for code ") + code + ".";
}
