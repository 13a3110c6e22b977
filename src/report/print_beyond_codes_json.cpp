/*
 * Writes a unit's inspection sections and the car's verdict as members of a larger JSON document,
 * line by line through JsonLine. Each section states its status, and values follow only where they
 * were read, so a script can tell an absent value from a zero. The functions write their own
 * commas: the first three sections end with one and TestResults does not, which makes it the last
 * member of its unit. Moving or adding a section means moving that comma too.
 */
#include "base/hex.h"
#include "obd/test_ids.h"
#include "report/print.h"
#include "report/verdict.h"

namespace {

// `value` must already be JSON, such as a quoted string, a number or an object; only the name is
// quoted here.
Str255 Member(const char* name, const Str255& value) { return JsonText(name) + ": " + value; }

Str255 Bool(bool v) { return v ? "true" : "false"; }

// `{"status": ...}`, and the members of what was read.
Str255 Object(const Section& section, const Str255& members) {
  Str255 text = Str255("{") + JsonStatus(section);
  // Callers build `members` whatever the outcome, and it is dropped here unless the section was
  // read.
  if (section.outcome == Outcome::kRead && !members.Empty()) text += Str255(", ") + members;
  return text + "}";
}

void DriveCycle(const UnitReport& u) {
  const PidAnswer& cycle = u.inspection.pids[kDriveCycle];
  Str255 head = Str255("      \"drive_cycle\": {") + JsonStatus(cycle.section);
  if (cycle.section.outcome != Outcome::kRead) {
    JsonLine(head + "},");
    return;
  }
  JsonLine(head + ", \"monitors\": [");
  // Bit 3 of B selects the monitor names in ReadMonitors, and it is taken from the status answer
  // rather than this one. A cycle byte of 07h with a status byte of 08h gives 0Fh, so the
  // compression names are used and both lists of the unit match.
  uint8_t bytes[3] = {static_cast<uint8_t>((cycle.bytes[1] & ~0x08) | (u.readiness[0] & 0x08)), cycle.bytes[2],
                      cycle.bytes[3]};
  Monitor now[kMonitorCount];
  ReadMonitors(bytes, now);
  for (int m = 0; m < kMonitorCount; m++) {
    JsonLine(Str255("        {") + Member("name", JsonText(now[m].name)) + ", " +
             Member("enabled", Bool(now[m].supported)) + ", " +
             Member("complete", now[m].supported ? Bool(now[m].complete) : Str255("null")) +
             (m + 1 < kMonitorCount ? "}," : "}"));
  }
  JsonLine("      ]},");
}

// The number is worked out before the outcome is known, but Object leaves it out when the PID was
// not read.
Str255 Counter(const UnitInspection& unit, int p) {
  return Object(unit.pids[p].section, Member("value", IntToStr(PidNumber(unit.pids[p]))));
}

void SinceClear(const UnitReport& u) {
  const UnitInspection& unit = u.inspection;
  JsonLine(Str255("      \"since_clear\": {") + JsonStatus(unit.support) + ", " +
           Member("warm_ups", Counter(unit, kWarmUps)) + ", " +
           Member("distance_km", Counter(unit, kDistanceSinceClear)) + ", " +
           Member("minutes", Counter(unit, kTimeSinceClear)) + "},");
  JsonLine(Str255("      \"lamp_on\": {") + JsonStatus(unit.support) + ", " +
           Member("distance_km", Counter(unit, kLampDistance)) + ", " + Member("minutes", Counter(unit, kLampTime)) +
           "},");
}

// Rounds to thousandths in whole numbers: 2 of 3 gives (2000 + 1) / 3 = 667, written "0.667". 5 of
// 100 gives 50, which needs the padding to become "0.050" and not "0.50". With no conditions met
// there is no ratio, hence null.
Str255 Ratio(uint16_t done, uint16_t conditions) {
  if (conditions == 0) return "null";
  long thousandths = (1000L * done + conditions / 2) / conditions;
  Str255 frac = IntToStr(thousandths % 1000);
  while (frac.Length() < 3) frac = Str255("0") + frac;
  return IntToStr(thousandths / 1000) + "." + frac;
}

void VehicleInfo(const UnitReport& u) {
  const UnitInspection& unit = u.inspection;
  JsonLine(Str255("      \"vehicle_info\": {") + JsonStatus(unit.info_support) + ",");
  Str255 ids;
  for (int n = 0; n < unit.calibration_count; n++) ids += Str255(n ? ", " : "") + JsonText(unit.calibration_ids[n]);
  JsonLine(Str255("        ") + Member("calibration_ids", Object(unit.calibration, Str255("\"ids\": [") + ids + "]")) +
           ",");
  Str255 cvns;
  for (int n = 0; n < unit.cvn_count; n++) {
    Str255 hex;
    // The highest byte goes first and zero bytes are kept, so 1234h becomes "00001234".
    for (int shift = 24; shift >= 0; shift -= 8) hex += HexByte(static_cast<uint8_t>(unit.cvns[n] >> shift));
    cvns += Str255(n ? ", " : "") + JsonText(hex);
  }
  JsonLine(Str255("        ") + Member("cvns", Object(unit.cvn, Str255("\"cvns\": [") + cvns + "]")) + ",");
  JsonLine(Str255("        ") + Member("name", Object(unit.name, Member("name", JsonText(unit.name_text)))) + ",");
  Str255 head = Str255("        \"in_use\": {") + JsonStatus(unit.in_use);
  // This way out must close both the in_use object and vehicle_info around it, as the end of the
  // function does.
  if (unit.in_use.outcome != Outcome::kRead) {
    JsonLine(head + "}");
    JsonLine("      },");
    return;
  }
  JsonLine(head + ", " + Member("ignition", JsonText(unit.in_use_compression ? "compression" : "spark")) + ", " +
           Member("ignition_cycles", IntToStr(unit.counters[1])) + ", " +
           Member("general_denominator", IntToStr(unit.counters[0])) + ", \"monitors\": [");
  // The first two counters are the general denominator and the ignition cycles, and the rest are
  // pairs: 20 counters give 9 pairs. An odd one at the end is ignored, and fewer than four
  // counters give an empty list.
  int pairs = (unit.counter_count - 2) / 2;
  for (int n = 0; n < pairs; n++) {
    const char* name = InUseMonitorName(unit.in_use_compression, n);
    uint16_t done = unit.counters[2 + 2 * n], conditions = unit.counters[3 + 2 * n];
    JsonLine(Str255("          {") +
             Member("name", *name ? JsonText(name) : JsonText(Str255("Monitor ") + IntToStr(n + 1))) + ", " +
             Member("completions", IntToStr(done)) + ", " + Member("conditions", IntToStr(conditions)) + ", " +
             Member("ratio", Ratio(done, conditions)) + (n + 1 < pairs ? "}," : "}"));
  }
  JsonLine("        ]}");
  JsonLine("      },");
}

// A value or limit as a number in the result's unit; null for the older form's missing limit.
Str255 Amount(const TestResult& result, uint16_t raw) {
  if (result.older) {
    Str255 text;
    const char* unit = "";
    OlderTestValue(result.tid, raw, text, unit);
    return text;
  }
  const ScalingUnit* scaling = FindScalingUnit(result.scaling);
  // A scaling that is not in the table leaves the raw number, and Unit then gives null, which
  // tells the reader that it is unscaled.
  return scaling ? ScaledTestText(*scaling, raw) : IntToStr(raw);
}

Str255 Unit(const TestResult& result) {
  Str255 text;
  const char* unit = "";
  if (result.older) {
    // Only the unit is wanted, so the value passed is 0 and the text is discarded.
    OlderTestValue(result.tid, 0, text, unit);
  } else if (const ScalingUnit* scaling = FindScalingUnit(result.scaling)) {
    unit = scaling->unit;
  } else {
    return "null";
  }
  return JsonText(unit);
}

void TestResults(const UnitReport& u) {
  const UnitInspection& unit = u.inspection;
  Str255 head = Str255("      \"test_results\": {") + JsonStatus(unit.tests);
  if (unit.tests.outcome != Outcome::kRead) {
    JsonLine(head + "}");
    return;
  }
  Str255 ids;
  for (int id = 1; id < 256; id++) {
    // The highest bit of a byte is the lowest ID: 01h is bit 7 of byte 0, and 21h is bit 7 of byte
    // 4. Multiples of 20h are left out because they ask for the support bits and are not tests
    // themselves.
    if (id % 0x20 != 0 && (unit.test_bits[(id - 1) / 8] >> (7 - (id - 1) % 8) & 1))
      ids += Str255(ids.Empty() ? "" : ", ") + JsonText(HexByte(static_cast<uint8_t>(id)));
  }
  JsonLine(head + ", " + Member("form", JsonText(unit.can ? "can" : "older")) + ", \"ids\": [" + ids +
           "], \"tests\": [");
  for (int t = 0; t < unit.test_count; t++) {
    const TestResult& result = unit.results[t];
    Str255 scaling = result.older ? Str255("null") : JsonText(HexByte(result.scaling));
    // The older form has a single limit, so the side that `limit_is_min` does not name becomes
    // null.
    Str255 min = result.older && !result.limit_is_min ? Str255("null") : Amount(result, result.min);
    Str255 max = result.older && result.limit_is_min ? Str255("null") : Amount(result, result.max);
    // "Not run" must be tested first, since a result of all zeros would also pass.
    const char* verdict = TestNotRun(result) ? "not run" : (TestPassed(result) ? "pass" : "fail");
    JsonLine(Str255("        {") + Member("id", JsonText(HexByte(result.mid))) + ", " +
             Member("monitor",
                    JsonText(result.older ? Str255("Component ") + HexByte(result.mid) : MonitorIdName(result.mid))) +
             ", " + Member("test_id", JsonText(HexByte(result.tid))) + ", " +
             Member("test", JsonText(TestIdName(result.tid))) + ", " + Member("scaling", scaling) + ", " +
             Member("value", Amount(result, result.value)) + ", " + Member("min", min) + ", " + Member("max", max) +
             ", " + Member("unit", Unit(result)) + ", " + Member("result", JsonText(verdict)) +
             (t + 1 < unit.test_count ? "}," : "}"));
  }
  JsonLine("      ]}");
}

}  // namespace

void PrintJsonInspection(const UnitReport& unit) {
  DriveCycle(unit);
  SinceClear(unit);
  VehicleInfo(unit);
  TestResults(unit);
}

// The verdict is worked out afresh from the facts of the report, not those after a clear. The
// closing line ends with a comma, so the caller must write another member after it.
void PrintJsonVerdict() {
  int year = ReportModelYear();
  Verdict verdict = Judge(ReportFacts(year));
  JsonLine(Str255("  \"verdict\": {") + Member("ready", Bool(verdict.ready)) + ", " +
           Member("model_year", verdict.year_known ? IntToStr(year) : Str255("null")) + ", " +
           Member("monitors_allowed", IntToStr(verdict.allowed)) + ", \"reasons\": [");
  for (int i = 0; i < verdict.reason_count; i++)
    JsonLine(Str255("    ") + JsonText(verdict.reasons[i]) + (i + 1 < verdict.reason_count ? "," : ""));
  JsonLine("  ]},");
}
