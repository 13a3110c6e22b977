/*
 * Judges whether the car is ready for an emissions test and puts the answer into one line. The
 * facts are gathered from the shared Report, which must be filled first, taking either the first
 * status or the one read after a clear. Judge weighs those facts without looking at Report, and
 * VerdictLine words its result. The model year comes in from the caller; ReportModelYear gives 0
 * where it cannot be settled, which Judge takes as not known.
 */
#include "report/verdict.h"

#include "dtc/dtc.h"
#include "obd/vin.h"
#include "report/describe.h"
#include "report/print.h"

namespace {

// A reason past kMaxReasons is dropped, but the count stays above zero, so the verdict is still
// no.
void AddReason(Verdict& verdict, const Str255& reason) {
  if (verdict.reason_count < kMaxReasons) verdict.reasons[verdict.reason_count++] = reason;
}

void Append(Str255& list, const Str255& item, const char* separator) {
  if (!list.Empty()) list += separator;
  list += item;
}

}  // namespace

Verdict Judge(const VerdictFacts& facts) {
  Verdict verdict{};
  verdict.year_known = facts.model_year >= 1996;
  verdict.model_year = facts.model_year;
  verdict.not_complete = facts.not_complete;
  // Where the year is not known, the stricter rule of the later cars.
  verdict.allowed = verdict.year_known && facts.model_year <= 2000 ? 2 : 1;
  if (!facts.status_read) AddReason(verdict, "the status could not be read");
  if (!facts.lamp_units.Empty()) AddReason(verdict, Str255("the lamp is on (") + facts.lamp_units + ")");
  if (!facts.permanent.Empty()) AddReason(verdict, Str255("permanent codes: ") + facts.permanent);
  // Two monitors not complete pass for model year 1998 (2 allowed) but give a reason for 2005 or
  // an unknown year (1 allowed).
  if (facts.not_complete > verdict.allowed) {
    Str255 rule = verdict.year_known
                      ? Str255("at most ") + IntToStr(verdict.allowed) + " for model year " + IntToStr(facts.model_year)
                      : Str255("at most 1, the model year not known");
    AddReason(verdict, IntToStr(facts.not_complete) + " monitor" + (facts.not_complete == 1 ? "" : "s") +
                           " not complete (" + rule + "): " + facts.monitor_names);
  }
  verdict.ready = verdict.reason_count == 0;
  return verdict;
}

namespace {

VerdictFacts Facts(int model_year, bool after_clear) {
  VerdictFacts facts{};
  facts.model_year = model_year;
  facts.status_read = (after_clear ? Report.status_after_clear : Report.status).outcome == Outcome::kRead;
  for (int i = 0; i < Report.unit_count; i++) {
    const UnitReport& u = Report.units[i];
    const Section& status = after_clear ? u.status_after_clear : u.status;
    if (status.outcome != Outcome::kRead) {
      // A unit without the service does not spoil the status; any other unread unit does, and no
      // later unit can restore it.
      facts.status_read = facts.status_read && status.outcome == Outcome::kNotSupported;
      continue;
    }
    if (after_clear ? u.lamp_after_clear : u.lamp) Append(facts.lamp_units, UnitLabel(u), ", ");
    if (u.permanent.outcome == Outcome::kRead) {
      // Codes stand four digits each without separators: "04200171" gives "0420" at 1 and "0171"
      // at 5. The same list serves before and after a clear.
      for (int c = 1; c + 3 <= u.permanent_codes.Length(); c += 4)
        Append(facts.permanent, FormatTroubleCode(Copy(u.permanent_codes, c, 4)), " ");
    }
    Monitor monitors[kMonitorCount];
    ReadMonitors(after_clear ? u.readiness_after_clear : u.readiness, monitors);
    for (const Monitor& m : monitors) {
      if (!m.supported || m.complete) continue;
      // Counted per unit: a monitor incomplete in two units counts twice and is named twice.
      facts.not_complete++;
      Append(facts.monitor_names, m.name, ", ");
    }
  }
  return facts;
}

}  // namespace

VerdictFacts ReportFacts(int model_year) { return Facts(model_year, false); }

VerdictFacts ReportFactsAfterClear(int model_year) { return Facts(model_year, true); }

Str255 VerdictLine(const Verdict& verdict) {
  Str255 line = "Ready for an emissions test: ";
  if (verdict.ready) {
    line += "yes";
    // A yes may still carry its allowance, as in "yes (1 monitor not complete, at most 2 for model
    // year 1998)".
    if (verdict.not_complete == 0) return line;
    line += Str255(" (") + IntToStr(verdict.not_complete) + " monitor" + (verdict.not_complete == 1 ? "" : "s") +
            " not complete, at most " + IntToStr(verdict.allowed);
    return line + (verdict.year_known ? Str255(" for model year ") + IntToStr(verdict.model_year) + ")"
                                      : Str255(", the model year not known)"));
  }
  line += "no: ";
  for (int i = 0; i < verdict.reason_count; i++) {
    if (i > 0) line += "; ";
    line += verdict.reasons[i];
  }
  return line;
}

int ReportModelYear() {
  for (int i = 0; i < Report.unit_count; i++) {
    const UnitReport& u = Report.units[i];
    if (u.vin.outcome != Outcome::kRead) continue;
    // A year the cycle leaves open is not known, nor one read from a VIN that does not
    // read true: the laxer rule of the older cars must not rest on a misread VIN.
    obd::VinInfo info = DecodeUnitVin(u);
    // The first unit whose VIN was read decides, even when the result is 0; later units are not
    // tried.
    return info.valid && info.model_year_count == 1 ? info.model_years[0] : 0;
  }
  return 0;
}
