/*
 * Turns a trouble code into a kind and a sentence. ReadCode brings a typed word into one form,
 * which DescribeCode relies on: it packs the four digits into a number, settles the kind, then
 * looks for wording in the run tables before falling back to the broad groups. A run covers
 * consecutive codes, item by item with a family of fault endings inside each item, so one division
 * finds both. Code numbers are stored as hexadecimal values, yet a run may count in decimal, and
 * Offset bridges the two.
 */
#include "obd/descriptions.h"

#include "obd/code_runs.h"

namespace obd {
namespace {

using runs::CodeRun;
using runs::Faults;
using runs::RunTable;

// One family of fault endings in code order: texts[0] belongs to an item's first code. The pointer
// refers to a static array, so the pair can be copied freely. `count` is also the number of codes
// an item takes up, and FromRuns divides by it, so it must not be zero.
struct FaultTexts {
  const char* const* texts;
  int count;
};

template <int N>
constexpr FaultTexts Texts(const char* const (&texts)[N]) {
  return {texts, N};
}

constexpr const char* kOnly[] = {""};
// Position is meaning in these arrays: swapping two endings swaps the descriptions of their codes
// in each run that uses the family. The leading space joins the ending to the item's name, so
// P0A02 reads "Motor electronics coolant temperature sensor circuit low".
constexpr const char* kCircuit5[] = {" circuit", " circuit range/performance", " circuit low", " circuit high",
                                     " circuit intermittent"};
constexpr const char* kCircuitOpen4[] = {" circuit/open", " circuit range/performance", " circuit low",
                                         " circuit high"};
constexpr const char* kCircuit3[] = {" circuit", " circuit low", " circuit high"};
constexpr const char* kCircuitOpen3[] = {" circuit/open", " circuit low", " circuit high"};
constexpr const char* kControl3[] = {" control circuit/open", " control circuit low", " control circuit high"};
constexpr const char* kControlRange4[] = {" control circuit/open", " control circuit range/performance",
                                          " control circuit low", " control circuit high"};
constexpr const char* kControlRange3[] = {" control circuit range/performance", " control circuit low",
                                          " control circuit high"};
constexpr const char* kRange4[] = {" circuit range/performance", " circuit low", " circuit high",
                                   " circuit intermittent"};
constexpr const char* kLowHigh2[] = {" circuit low", " circuit high"};
constexpr const char* kOxygen6[] = {" circuit",       " circuit low voltage",  " circuit high voltage",
                                    " slow response", " no activity detected", " heater circuit"};
constexpr const char* kSolenoid5[] = {" malfunction", " performance or stuck off", " stuck on", " electrical",
                                      " intermittent"};
constexpr const char* kSpeed4[] = {" circuit", " circuit range/performance", " circuit no signal",
                                   " circuit intermittent"};
constexpr const char* kOpenShorted3[] = {" circuit", " circuit open", " circuit shorted"};
constexpr const char* kCamTiming3[] = {" actuator circuit/open", " timing over-advanced or system performance",
                                       " timing over-retarded"};
constexpr const char* kInjector3[] = {" circuit low", " circuit high", " contribution/balance"};
constexpr const char* kCoil3[] = {" primary control circuit low", " primary control circuit high",
                                  " secondary circuit"};
constexpr const char* kRocker5[] = {" control circuit/open", " system performance or stuck off", " stuck on",
                                    " control circuit low", " control circuit high"};
// Intake and exhaust valve make one item here, so the exhaust endings begin at offset 4 and the
// item number moves on after eight codes.
constexpr const char* kDeactivation8[] = {" intake valve control circuit/open",  " intake valve control performance",
                                          " intake valve control circuit low",   " intake valve control circuit high",
                                          " exhaust valve control circuit/open", " exhaust valve control performance",
                                          " exhaust valve control circuit low",  " exhaust valve control circuit high"};
constexpr const char* kBus9[] = {"",         " performance", " (+) open",
                                 " (+) low", " (+) high",    " (-) open",
                                 " (-) low", " (-) high",    " (-) shorted to bus (+)"};
constexpr const char* kTrim3[] = {" trim", " too lean", " too rich"};
constexpr const char* kLeanRich2[] = {" too lean", " too rich"};
constexpr const char* kStuck2[] = {" biased or stuck lean", " biased or stuck rich"};
constexpr const char* kPulses5[] = {"", " too many pulses", " too few pulses", " intermittent/erratic pulses",
                                    " no pulses"};
constexpr const char* kStuckOpenClosed2[] = {" stuck open", " stuck closed"};
constexpr const char* kStuckOnOff2[] = {" stuck on", " stuck off"};
constexpr const char* kReference4[] = {" circuit/open", " performance", " circuit low", " circuit high"};
constexpr const char* kRangeIntermittent2[] = {" circuit range/performance", " circuit intermittent"};

FaultTexts TextsOf(Faults faults) {
  switch (faults) {
    case Faults::kOnly: return Texts(kOnly);
    case Faults::kCircuit5: return Texts(kCircuit5);
    // Shares the first four entries of kCircuit5 and leaves out the intermittent ending, so that
    // ending has to stay last.
    case Faults::kCircuit4: return {kCircuit5, 4};
    case Faults::kCircuitOpen4: return Texts(kCircuitOpen4);
    case Faults::kCircuit3: return Texts(kCircuit3);
    case Faults::kCircuitOpen3: return Texts(kCircuitOpen3);
    case Faults::kControl3: return Texts(kControl3);
    case Faults::kControlRange4: return Texts(kControlRange4);
    case Faults::kControlRange3: return Texts(kControlRange3);
    case Faults::kRange4: return Texts(kRange4);
    case Faults::kLowHigh2: return Texts(kLowHigh2);
    case Faults::kOxygen6: return Texts(kOxygen6);
    case Faults::kSolenoid5: return Texts(kSolenoid5);
    case Faults::kSpeed4: return Texts(kSpeed4);
    case Faults::kOpenShorted3: return Texts(kOpenShorted3);
    case Faults::kCamTiming3: return Texts(kCamTiming3);
    case Faults::kInjector3: return Texts(kInjector3);
    case Faults::kCoil3: return Texts(kCoil3);
    case Faults::kRocker5: return Texts(kRocker5);
    case Faults::kDeactivation8: return Texts(kDeactivation8);
    case Faults::kBus9: return Texts(kBus9);
    case Faults::kTrim3: return Texts(kTrim3);
    case Faults::kLeanRich2: return Texts(kLeanRich2);
    case Faults::kStuck2: return Texts(kStuck2);
    case Faults::kPulses5: return Texts(kPulses5);
    case Faults::kStuckOpenClosed2: return Texts(kStuckOpenClosed2);
    case Faults::kStuckOnOff2: return Texts(kStuckOnOff2);
    case Faults::kReference4: return Texts(kReference4);
    case Faults::kRangeIntermittent2: return Texts(kRangeIntermittent2);
  }
  return Texts(kOnly);
}

// Where no run holds a generic code, what its group of the standard is about; the
// standard's own wording of that code is not in our tables.
struct Group {
  char letter;
  uint16_t from, to;  // the code's four digits
  // Only kReserved changes the answer; otherwise DescribeCode returns the kind that KindByNumber
  // gave.
  CodeKind kind;
  const char* text;
};

// The ranges of a letter do not overlap, and together they take in all the values KindByNumber
// calls generic. The reserved rows are needed because that function judges coarsely: P0D00 arrives
// as generic and becomes reserved only here.
constexpr Group kGroups[] = {
    {'P', 0x0000, 0x00FF, CodeKind::kGeneric, "Fuel and air metering or auxiliary emission controls"},
    {'P', 0x0100, 0x02FF, CodeKind::kGeneric, "Fuel and air metering"},
    {'P', 0x0300, 0x03FF, CodeKind::kGeneric, "Ignition system or misfire"},
    {'P', 0x0400, 0x04FF, CodeKind::kGeneric, "Auxiliary emission controls"},
    {'P', 0x0500, 0x05FF, CodeKind::kGeneric, "Vehicle speed, idle control or auxiliary inputs"},
    {'P', 0x0600, 0x06FF, CodeKind::kGeneric, "Control module or auxiliary outputs"},
    {'P', 0x0700, 0x09FF, CodeKind::kGeneric, "Transmission"},
    {'P', 0x0A00, 0x0CFF, CodeKind::kGeneric,
     "Hybrid or electric propulsion (high-voltage battery, drive motor, inverter, DC/DC converter or their cooling)"},
    {'P', 0x0D00, 0x0FFF, CodeKind::kReserved, ""},
    {'P', 0x2000, 0x22FF, CodeKind::kGeneric, "Fuel and air metering or auxiliary emission controls"},
    {'P', 0x2300, 0x23FF, CodeKind::kGeneric, "Ignition system or misfire"},
    {'P', 0x2400, 0x24FF, CodeKind::kGeneric, "Auxiliary emission controls"},
    {'P', 0x2500, 0x25FF, CodeKind::kGeneric, "Auxiliary inputs"},
    {'P', 0x2600, 0x26FF, CodeKind::kGeneric, "Control module or auxiliary outputs"},
    {'P', 0x2700, 0x28FF, CodeKind::kGeneric, "Transmission"},
    {'P', 0x2900, 0x2AFF, CodeKind::kGeneric, "Fuel and air metering or auxiliary emission controls"},
    {'P', 0x2B00, 0x2FFF, CodeKind::kReserved, ""},
    {'P', 0x3400, 0x34FF, CodeKind::kGeneric, "Cylinder deactivation"},
    {'P', 0x3500, 0x3FFF, CodeKind::kReserved, ""},
    {'U', 0x0000, 0x00FF, CodeKind::kGeneric, "Network wiring: a communication bus"},
    {'U', 0x0100, 0x02FF, CodeKind::kGeneric, "Lost communication with a control module"},
    {'U', 0x0300, 0x03FF, CodeKind::kGeneric, "Control module software incompatibility"},
    {'U', 0x0400, 0x05FF, CodeKind::kGeneric, "Invalid data received from a control module"},
    {'U', 0x0600, 0x0FFF, CodeKind::kGeneric, "Network communication"},
    {'B', 0x0000, 0x00FF, CodeKind::kGeneric, "Restraints (airbags, belt pretensioners) deployment or sensor circuit"},
    {'B', 0x0100, 0x0FFF, CodeKind::kGeneric, "Body system"},
    {'C', 0x0000, 0x0FFF, CodeKind::kGeneric, "Chassis system (brakes, steering, suspension, wheel speed sensors)"},
};

struct Table {
  char letter;
  uint16_t from, to;
  const RunTable& runs;
};

// Ranges are matched on all four digits, while the runs hold the last three, so tables for P0 and
// P2 can use the same run numbers. kP2Engine stands twice because its codes lie on both sides of
// the transmission range; without the second row P2900-P2AFF would get just the group's sentence.
const Table kTables[] = {
    {'P', 0x0000, 0x03FF, runs::kP0FuelAirIgnition}, {'P', 0x0400, 0x06FF, runs::kP0EmissionComputer},
    {'P', 0x0700, 0x09FF, runs::kP0Transmission},    {'P', 0x0A00, 0x0CFF, runs::kP0Hybrid},
    {'P', 0x2000, 0x26FF, runs::kP2Engine},          {'P', 0x2900, 0x2AFF, runs::kP2Engine},
    {'P', 0x2700, 0x28FF, runs::kP2Transmission},    {'P', 0x3400, 0x34FF, runs::kP3Deactivation},
    {'U', 0x0000, 0x0FFF, runs::kU0Network},
};

int Digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool Decimal(uint16_t digits) { return (digits & 0xF) < 10 && ((digits >> 4) & 0xF) < 10 && (digits >> 8) < 10; }

// Reads the digits as written, 0x037 as 37. Both numbers must have passed Decimal first: 0x03A
// would come out as 40 and collide with another code.
int AsDecimal(uint16_t digits) { return (digits >> 8) * 100 + ((digits >> 4) & 0xF) * 10 + (digits & 0xF); }

// How many codes after the run's first `digits` is; -1 when before it or in the other counting.
int Offset(uint16_t first, uint16_t digits) {
  // A first code with a letter in it makes the run count in sixteens: from 0xA00, 0xA10 is 16 on.
  if (!Decimal(first)) return digits >= first ? digits - first : -1;
  if (!Decimal(digits)) return -1;
  // Counting in tens puts 0x037 nine after 0x028; subtracting the stored values would give 15.
  int offset = AsDecimal(digits) - AsDecimal(first);
  return offset >= 0 ? offset : -1;
}

// Fills in the run's template: '#' becomes the item's number, '@' its letter and '~' the fault
// ending, which goes last when the template has no '~'. `item` counts from 0 and run.start is
// added, so a start of 1 makes the first item 1 or A.
std::string ItemText(const CodeRun& run, int item, const char* fault) {
  std::string out;
  bool placed = false;
  for (const char* at = run.text; *at != 0; at++) {
    if (*at == '#') {
      out += std::to_string(run.start + item);
    } else if (*at == '@') {
      out += static_cast<char>('A' + run.start - 1 + item);
    } else if (*at == '~') {
      out += fault;
      placed = true;
    } else {
      out += *at;
    }
  }
  if (!placed) out += fault;
  return out;
}

// The run's text for the code, "" when no run of the table holds it.
std::string FromRuns(const RunTable& table, uint16_t digits) {
  for (int i = 0; i < table.count; i++) {
    const CodeRun& run = table.runs[i];
    // The first run that holds the code wins, so the table's order decides between overlapping
    // runs. Past this test the offset cannot be negative.
    if (!runs::RunHolds(run, digits)) continue;
    int offset = Offset(run.first, digits);
    FaultTexts faults = TextsOf(run.faults);
    // The quotient is the item, the remainder the ending. U0045 in the run from 0x028: 45 - 28 =
    // 17, which is item 1 and ending 8, "Vehicle communication bus B (-) shorted to bus (+)".
    return ItemText(run, offset / faults.count, faults.texts[offset % faults.count]);
  }
  return "";
}

// `value` still contains the first digit. P is the odd letter: P1 and P3000-P33FF are the maker's,
// P2 and P3400 upwards are not. A generic answer is provisional, since kGroups may yet make it
// reserved.
CodeKind KindByNumber(char letter, int first_digit, uint16_t value) {
  if (first_digit == 0) return CodeKind::kGeneric;
  if (letter == 'P') {
    if (first_digit == 2) return CodeKind::kGeneric;
    if (first_digit == 1 || value < 0x3400) return CodeKind::kMaker;
    return CodeKind::kGeneric;
  }
  // B, C and U: 1 and 2 the maker's, 3 held back by the standard.
  return first_digit == 3 ? CodeKind::kReserved : CodeKind::kMaker;
}

constexpr const char* kReservedText = "Reserved by the standard: no meaning assigned to it when this table was written";

}  // namespace

// A run spans its items times the endings of its family: 5 items of 9 endings from 0x028 cover 45
// codes, up to 0x072.
bool runs::RunHolds(const CodeRun& run, uint16_t digits) {
  int offset = Offset(run.first, digits);
  return offset >= 0 && offset < run.count * TextsOf(run.faults).count;
}

// `code` is written only on success, so a rejected word leaves the caller's string alone. The
// length test comes first because the indexing below depends on it.
bool ReadCode(std::string_view word, std::string& code) {
  if (word.size() != 5) return false;
  std::string upper(word);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  if (std::string_view("PCBU").find(upper[0]) == std::string_view::npos) return false;
  if (upper[1] < '0' || upper[1] > '3') return false;
  for (int i = 2; i < 5; i++) {
    if (Digit(upper[i]) < 0) return false;
  }
  code = upper;
  return true;
}

// Needs a string that ReadCode accepted: five characters are read without a length check, and a
// lower-case digit would count as -1.
CodeText DescribeCode(std::string_view code, std::string_view maker) {
  char letter = code[0];
  uint16_t value = 0;
  for (int i = 1; i < 5; i++) value = static_cast<uint16_t>(value * 16 + Digit(code[i]));
  CodeKind kind = KindByNumber(letter, value >> 12, value);
  if (kind == CodeKind::kMaker) {
    std::string by = maker.empty() ? std::string("the car's maker") : std::string(maker);
    return {kind, "Defined by " + by + "; see the maker's documentation"};
  }
  if (kind == CodeKind::kReserved) return {kind, kReservedText};
  // Has to come before the tables, whose first P range starts at 0x0000 and would treat P0000 as a
  // fault.
  if (letter == 'P' && value == 0) return {kind, "No trouble code (P0000 stands for none)"};
  for (const Table& table : kTables) {
    if (table.letter != letter || value < table.from || value > table.to) continue;
    std::string text = FromRuns(table.runs, value & 0xFFF);
    if (!text.empty()) return {kind, text};
  }
  for (const Group& group : kGroups) {
    if (group.letter != letter || value < group.from || value > group.to) continue;
    if (group.kind == CodeKind::kReserved) return {CodeKind::kReserved, kReservedText};
    return {kind, std::string(group.text) + "; a generic code whose exact wording this table does not hold"};
  }
  // With the present groups no code from ReadCode gets this far; it answers for a range taken out
  // of kGroups.
  return {CodeKind::kReserved, kReservedText};
}

const char* CodeKindName(CodeKind kind) {
  switch (kind) {
    case CodeKind::kGeneric: return "generic";
    case CodeKind::kMaker: return "maker";
    case CodeKind::kReserved: return "reserved";
  }
  return "generic";
}

}  // namespace obd
