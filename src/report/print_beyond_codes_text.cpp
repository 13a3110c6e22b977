/*
 * Prints the later sections of the text report from the global Report: drive cycle monitors,
 * counts since the clear, vehicle information and on-board tests, then the verdict line. The four
 * sections share one path: a blank line and title, an early end if the car's status was not read,
 * then a callback run for the units whose own status was read. Inside the callback a section's
 * outcome decides between a line giving the reason and the values themselves. PrintTextReport
 * calls PrintTextInspection and then PrintTextVerdict, after its own sections.
 */
#include "base/hex.h"
#include "obd/test_ids.h"
#include "report/print.h"
#include "report/verdict.h"

namespace {

Str255 Hex8(uint32_t value) {
  Str255 text;
  // Goes from the highest byte down, so 0x12AB34CD is written as 12, AB, 34, CD. The shift has to
  // be signed: the loop ends when it drops from 0 to -8.
  for (int shift = 24; shift >= 0; shift -= 8) text += HexByte(static_cast<uint8_t>(value >> shift));
  return text;
}

// A unit with nothing of a service: one line of its label and what came of it.
bool SaidUnitOutcome(const UnitReport& u, const Section& section) {
  // True means the line is already printed and the caller must not print values. The label goes in
  // as the indent, so unit and reason share a line.
  return SaidTextOutcome(section, Str255("  ") + UnitLabel(u) + ": ");
}

// The units whose status was read: the only ones with anything of these sections.
template <typename Each>
void ForUnitsRead(Each each) {
  for (int i = 0; i < Report.unit_count; i++) {
    // A return inside the callback ends that unit alone; the loop goes on to the next.
    if (Report.units[i].status.outcome == Outcome::kRead) each(Report.units[i]);
  }
}

const char* State(bool supported, bool complete) {
  if (!supported) return "not this drive";
  return complete ? "complete" : "NOT COMPLETE";
}

void PrintDriveCycle() {
  TextLine();
  TextLine("This drive cycle's monitors (service 01 PID 41), beside those since the clear");
  if (SaidTextOutcome(Report.status, "  ")) return;
  ForUnitsRead([](const UnitReport& u) {
    // The answer's first byte is not used below; the monitors are in bytes 1 to 3, which line up
    // with the three in readiness.
    const PidAnswer& cycle = u.inspection.pids[kDriveCycle];
    if (SaidUnitOutcome(u, cycle.section)) return;
    // Byte B's bit 3 is reserved in PID 41: the ignition is PID 01's.
    uint8_t bytes[3] = {static_cast<uint8_t>((cycle.bytes[1] & ~0x08) | (u.readiness[0] & 0x08)), cycle.bytes[2],
                        cycle.bytes[3]};
    Monitor now[kMonitorCount], since[kMonitorCount];
    // Both calls get the same ignition bit, so row m can be compared across the two lists and take
    // its name from since. With cycle byte 0x07 and readiness byte 0x08, the first byte passed
    // here is 0x0F.
    ReadMonitors(bytes, now);
    ReadMonitors(u.readiness, since);
    TextLine(Str255("  ") + PaddedText(UnitLabel(u), 29) + PaddedText("this drive cycle", 18) + "since the clear");
    for (int m = 0; m < kMonitorCount; m++) {
      // A monitor known to just one of the two lists still gets a row, with "not this drive" or
      // "not supported" on the other side.
      if (!now[m].supported && !since[m].supported) continue;
      TextLine(Str255("    ") + PaddedText(since[m].name, 27) +
               PaddedText(State(now[m].supported, now[m].complete), 18) +
               (since[m].supported ? State(true, since[m].complete) : "not supported"));
    }
  });
}

void PrintSinceClear() {
  // Indexed by the same p as the unit's pids, as is kUnits. A new inspection PID needs an entry at
  // the same place in both, since one left off the end would be a null pointer.
  static const char* const kNames[kInspectionPidCount] = {"",
                                                          "Warm-ups since the clear",
                                                          "Distance since the clear",
                                                          "Engine time since the clear",
                                                          "Distance with the lamp on",
                                                          "Engine time with the lamp on"};
  static const char* const kUnits[kInspectionPidCount] = {"", "", " km", " min", " km", " min"};
  TextLine();
  TextLine("Since the codes were cleared (service 01 PIDs 30, 31, 4E; with the lamp on 21, 4D)");
  if (SaidTextOutcome(Report.status, "  ")) return;
  ForUnitsRead([](const UnitReport& u) {
    if (SaidUnitOutcome(u, u.inspection.support)) return;
    TextLine(Str255("  ") + UnitLabel(u));
    for (int p = kWarmUps; p < kInspectionPidCount; p++) {
      const PidAnswer& value = u.inspection.pids[p];
      Str255 label = Str255("    ") + PaddedText(kNames[p], 31);
      // The label serves both results: as the indent of a failure, or in front of the value. One
      // PID that failed does not hide those after it.
      if (!SaidTextOutcome(value.section, label)) TextLine(label + IntToStr(PidNumber(value)) + kUnits[p]);
    }
  });
}

void PrintInUse(const UnitInspection& unit) {
  const uint16_t* counter = unit.counters;
  TextLine(Str255("    In-use counters (") + (unit.in_use_compression ? "compression" : "spark") +
           " ignition): " + IntToStr(counter[1]) + " ignition cycles, general denominator " + IntToStr(counter[0]));
  // Counters 0 and 1 are the general ones; pairs of done and conditions follow. With 16 counters n
  // runs from 0 to 6, the last pair being 14 and 15. A counter without its partner at the end is
  // not shown.
  for (int n = 0; 2 + 2 * n + 1 < unit.counter_count; n++) {
    const char* name = InUseMonitorName(unit.in_use_compression, n);
    uint16_t done = counter[2 + 2 * n], conditions = counter[3 + 2 * n];
    Str255 ratio = "no conditions yet";
    if (conditions != 0) {
      // Integer rounding to the nearest hundredth, by adding half the divisor: 2 of 3 gives (200 +
      // 1) / 3 = 67, printed as 0.67. The test for zero conditions above keeps this from dividing
      // by zero.
      long hundredths = (100L * done + conditions / 2) / conditions;
      // The extra "0" keeps 6 hundredths from reading as 0.6 instead of 0.06.
      ratio = IntToStr(hundredths / 100) + "." + (hundredths % 100 < 10 ? "0" : "") + IntToStr(hundredths % 100);
    }
    TextLine(Str255("      ") + PaddedText(*name ? Str255(name) : Str255("Monitor ") + IntToStr(n + 1), 29) +
             PaddedText(IntToStr(done) + " of " + IntToStr(conditions), 14) + ratio);
  }
}

void PrintVehicleInfo() {
  TextLine();
  TextLine("Vehicle information (service 09: calibration, unit's name, in-use counters)");
  if (SaidTextOutcome(Report.status, "  ")) return;
  ForUnitsRead([](const UnitReport& u) {
    const UnitInspection& unit = u.inspection;
    if (SaidUnitOutcome(u, unit.info_support)) return;
    TextLine(Str255("  ") + UnitLabel(u));
    Str255 label = Str255("    ") + PaddedText("Calibration ID", 31);
    // The four items have outcomes of their own, so a missing calibration ID does not stop the
    // rest from being printed.
    if (!SaidTextOutcome(unit.calibration, label)) {
      for (int n = 0; n < unit.calibration_count; n++) TextLine(label + unit.calibration_ids[n]);
    }
    label = Str255("    ") + PaddedText("Calibration verification", 31);
    if (!SaidTextOutcome(unit.cvn, label)) {
      for (int n = 0; n < unit.cvn_count; n++) TextLine(label + Hex8(unit.cvns[n]));
    }
    label = Str255("    ") + PaddedText("Unit's name", 31);
    if (!SaidTextOutcome(unit.name, label)) TextLine(label + unit.name_text);
    label = Str255("    ") + PaddedText("In-use counters", 31);
    if (!SaidTextOutcome(unit.in_use, label)) PrintInUse(unit);
  });
}

// The value or a limit in the result's unit.
Str255 TestAmount(const TestResult& result, uint16_t raw, const char*& unit) {
  // Set before any path returns, so the caller can test it for an empty string. It stays empty
  // when the scaling is not known, as the text then names the unit's number itself.
  unit = "";
  Str255 text;
  if (result.older) {
    OlderTestValue(result.tid, raw, text, unit);
    return text;
  }
  const ScalingUnit* scaling = FindScalingUnit(result.scaling);
  if (!scaling) return IntToStr(raw) + " (unit " + HexByte(result.scaling) + " not known)";
  unit = scaling->unit;
  return ScaledTestText(*scaling, raw);
}

void PrintTest(const TestResult& result) {
  const char* unit = "";
  // Later calls for the limits write unit again. In the scaled form they look up the same scaling,
  // so the unit printed after the value is still its own.
  Str255 value = TestAmount(result, result.value, unit);
  Str255 limits;
  // An older result has one limit, and limit_is_min says which field holds it; the other form
  // shows both.
  if (result.older) {
    limits = Str255(result.limit_is_min ? "min " : "max ") +
             TestAmount(result, result.limit_is_min ? result.min : result.max, unit);
  } else {
    limits = Str255("min ") + TestAmount(result, result.min, unit) + ", max " + TestAmount(result, result.max, unit);
  }
  Str255 amount = value + (*unit ? Str255(" ") + unit : Str255());
  // Whether the test ran is asked first, so one that did not run is never shown as PASS or FAIL.
  const char* verdict = TestNotRun(result) ? "not run" : (TestPassed(result) ? "PASS" : "FAIL");
  TextLine(Str255("      ") + PaddedText(TestIdName(result.tid), 31) + PaddedText(amount, 14) + PaddedText(limits, 26) +
           verdict);
}

void PrintTestResults() {
  TextLine();
  TextLine("On-board test results (service 06)");
  if (SaidTextOutcome(Report.status, "  ")) return;
  ForUnitsRead([](const UnitReport& u) {
    const UnitInspection& unit = u.inspection;
    if (SaidUnitOutcome(u, unit.test_support)) return;
    Str255 ids;
    for (int id = 1; id < 256; id++) {
      // ID 1 is the top bit of byte 0. ID 0x0A gives byte 9 / 8 = 1 and shift 7 - 1 = 6. Multiples
      // of 0x20 are left out because they ask which IDs are supported and are not tests
      // themselves.
      if (id % 0x20 != 0 && (unit.test_bits[(id - 1) / 8] >> (7 - (id - 1) % 8) & 1)) ids += Str255(" ") + HexByte(id);
    }
    TextLine(Str255("  ") + UnitLabel(u) + (unit.can ? ", monitor IDs:" : ", test IDs (the older form):") + ids);
    int shown = -1;
    for (int t = 0; t < unit.test_count; t++) {
      const TestResult& result = unit.results[t];
      // A heading is printed when the ID changes from the result before, so results of one monitor
      // must be adjacent to share a heading.
      if (result.mid != shown) {
        TextLine(Str255("    ") +
                 (result.older ? Str255("Component ") + HexByte(result.mid) : MonitorIdName(result.mid)));
        shown = result.mid;
      }
      PrintTest(result);
    }
    // Comes after the results, so a message can stand beside results that were read.
    if (!unit.tests.message.Empty()) TextLine(Str255("    ") + unit.tests.message);
  });
}

}  // namespace

void PrintTextInspection() {
  PrintDriveCycle();
  PrintSinceClear();
  PrintVehicleInfo();
  PrintTestResults();
}

void PrintTextVerdict() {
  TextLine();
  TextLine(VerdictLine(Judge(ReportFacts(ReportModelYear()))));
}
