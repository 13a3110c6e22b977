/*
 * Writes the plain-text report to the console from the global Report, and lends its line, padding,
 * outcome and label helpers to the other printers. SaidOutcome is the gate used throughout: it
 * prints why a section has nothing to list and returns true, or returns false and leaves the
 * values to the caller. Sections on the units ask it first for the whole car, then unit by unit.
 * PrintTextReport fixes the order of the sections, while PrintTextClear is a separate entry that
 * reports a clear and the status read after it.
 */
#include "base/settings.h"
#include "dtc/dtc.h"
#include "pc/api.h"
#include "report/describe.h"
#include "report/print.h"

namespace {

const char* const kNotSupported = "not supported by this car";

// Pads but never cuts: a text already at the width or over it comes back unchanged, with no space
// before the next column.
Str255 Padded(const Str255& text, int width) {
  Str255 out = text;
  while (out.Length() < width) out += ' ';
  return out;
}

// Expects a value of zero or more: 7 becomes "07", 12 stays "12".
Str255 TwoDigits(int v) {
  Str255 text = IntToStr(v);
  return v < 10 ? Str255("0") + text : text;
}

// Called with nothing it writes the blank line between sections. It goes straight to the console;
// KeepJson does not redirect it.
void Line(const Str255& text = Str255()) { pc::ConsoleWriteLn(text); }

// What a section says when it holds nothing to list; false when it was read.
bool SaidOutcome(const Section& section, const Str255& indent) {
  // The indent may be a whole label, so the reason lands in the column where the value would have
  // stood. The return after the switch treats an outcome outside the four as nothing to list.
  switch (section.outcome) {
    case Outcome::kRead: return false;
    case Outcome::kNotSupported: Line(indent + kNotSupported); return true;
    case Outcome::kFailed: Line(indent + "could not be read: " + section.message); return true;
    case Outcome::kNotAsked:
      // A message, when there is one, replaces the plain "not asked" and gives the reason.
      Line(indent + (section.message.Empty() ? Str255("not asked") : section.message));
      return true;
  }
  return true;
}

void PrintAdapter() {
  Line("Adapter");
  // Said first: the codes below would otherwise pass for a real car's.
  if (Report.simulated)
    Line(Str255("  Simulated        yes: the built-in car, not one on an adapter (QUIVELAN_COM") +
         IntToStr(ElmPort + 1) + ", --help)");
  Line(Str255("  Identity         ") + (Report.identity.Empty() ? Str255("(no answer to ATI)") : Report.identity));
  // Voltage and protocol are judged separately, so one can fail and the other still be shown.
  if (Report.voltage.outcome == Outcome::kRead) {
    Line(Str255("  Battery voltage  ") + Report.volts + " V");
  } else {
    SaidOutcome(Report.voltage, "  Battery voltage  ");
  }
  if (Report.protocol.outcome == Outcome::kRead) {
    Str255 name = ProtocolName(Report.protocol_number);
    if (Report.protocol_automatic) name += ", found by the adapter's search";
    Line(Str255("  Protocol         ") + name);
  } else {
    SaidOutcome(Report.protocol, "  Protocol         ");
  }
}

void PrintStatus() {
  Line();
  Line("Status (service 01 PID 01)");
  if (SaidOutcome(Report.status, "  ")) return;
  for (int i = 0; i < Report.unit_count; i++) {
    const UnitReport& u = Report.units[i];
    Str255 label = Str255("  ") + Padded(UnitLabel(u), 18);
    // Skips this unit alone; the units after it are still listed.
    if (SaidOutcome(u.status, label)) continue;
    Line(label + "lamp " + (u.lamp ? "ON" : "off") + ", " + IntToStr(u.count) + " stored code" +
         (u.count == 1 ? "" : "s"));
  }
  if (Report.units_left_out) Line("  more units answered than the report keeps (8); the others are not shown");
}

void PrintReadiness() {
  Line();
  Line("Readiness monitors");
  // The status's failure is said once, in its own section.
  if (Report.status.outcome == Outcome::kFailed) {
    // Returning here keeps SaidOutcome below from repeating the failure message that PrintStatus
    // has just printed.
    Line("  not read: they come with the status");
    return;
  }
  if (SaidOutcome(Report.status, "  ")) return;
  for (int i = 0; i < Report.unit_count; i++) {
    const UnitReport& u = Report.units[i];
    // Passed over in silence, because PrintStatus has already said what came of this unit.
    if (u.status.outcome != Outcome::kRead) continue;
    int supported = 0;
    // Fills supported as well as returning the open count, so it must run before the tests below.
    int open = MonitorsNotComplete(u, supported);
    Str255 head = Str255("  ") + UnitLabel(u);
    // Tested before the count of open monitors, which is also 0 here and would give "all 0
    // monitors complete". It also avoids naming an ignition for a unit that has no monitors.
    if (supported == 0) {
      Line(head + ": no monitors");
      continue;
    }
    head += CompressionIgnition(u.readiness) ? " (compression ignition): " : " (spark ignition): ";
    if (open == 0) {
      Line(head + "all " + IntToStr(supported) + " monitors complete");
    } else {
      Line(head + IntToStr(open) + " of " + IntToStr(supported) + " monitors not complete");
    }
    Monitor monitors[kMonitorCount];
    ReadMonitors(u.readiness, monitors);
    for (const Monitor& m : monitors) {
      if (m.supported) Line(Str255("    ") + Padded(m.name, 27) + (m.complete ? "complete" : "NOT COMPLETE"));
    }
  }
}

// One routine for three services. The member pointers pick the unit's outcome and its code list,
// and must belong to the same service as the car's section passed with them.
void PrintCodes(const char* title, const Section& car, Section UnitReport::*section, Str255 UnitReport::*codes) {
  Line();
  Line(title);
  if (SaidOutcome(car, "  ")) return;
  for (int i = 0; i < Report.unit_count; i++) {
    const UnitReport& u = Report.units[i];
    Str255 label = Str255("  ") + Padded(UnitLabel(u), 18);
    if (SaidOutcome(u.*section, label)) continue;
    const Str255& list = u.*codes;
    if (list.Empty()) Line(label + "none");
    // Codes are packed four characters each, counted from 1: a list of 8 gives c = 1 and 5. An
    // incomplete group at the end is not read.
    for (int c = 1; c + 3 <= list.Length(); c += 4) {
      Str255 code = FormatTroubleCode(Copy(list, c, 4));
      Line(label + code + "  " + ReportCodeText(code));
    }
  }
}

void PrintFreezeFrame() {
  Line();
  Line("Freeze frame (service 02, frame 0)");
  // Handled ahead of SaidOutcome because this refusal can also mean that no frame is stored, which
  // the general wording would not say.
  if (Report.freeze.outcome == Outcome::kNotSupported) {
    Line(Str255("  ") + kNotSupported + ", or none stored");
    return;
  }
  if (SaidOutcome(Report.freeze, "  ")) return;
  for (int i = 0; i < Report.unit_count; i++) {
    const UnitReport& u = Report.units[i];
    // A unit whose answer could not be read says so; one without the service says nothing.
    if (u.freeze.outcome == Outcome::kFailed) {
      Line(Str255("  ") + UnitLabel(u) + ": could not be read: " + u.freeze.message);
      continue;
    }
    if (u.freeze.outcome != Outcome::kRead) continue;
    // A frame is stored by a trouble code, so an empty code or "0000" means there is none and no
    // values are printed.
    if (u.freeze_code.Empty() || u.freeze_code == Str255("0000")) {
      Line(Str255("  ") + UnitLabel(u) + ": none stored");
      continue;
    }
    Str255 code = FormatTroubleCode(u.freeze_code);
    Line(Str255("  ") + UnitLabel(u) + ", stored by " + code + ": " + ReportCodeText(code));
    for (int v = 0; v < u.value_count; v++) {
      FreezeShown shown[kMaxShownPerPid];
      // One PID can give several lines, and one that yields a count of 0 adds none.
      int count = DecodeFreezeValue(u.values[v], shown);
      for (int f = 0; f < count; f++) {
        // A state in words takes the place of the number and its unit.
        Str255 amount = shown[f].state.Empty() ? shown[f].amount + " " + shown[f].unit : shown[f].state;
        // The space added to the name keeps a gap before the amount even when the name fills the
        // 30 columns.
        Line(Str255("    ") + Padded(shown[f].name + " ", 30) + amount);
      }
    }
    if (!u.freeze.message.Empty()) Line(Str255("    ") + u.freeze.message);
  }
}

// What the VIN says, below it: why it is not valid, then what it reads as.
void PrintVinRead(const obd::VinInfo& info) {
  const Str255 indent = "    ";
  if (!info.valid) Line(indent + "NOT VALID: " + info.reason);
  // A VIN that is not valid still has its parts shown, unless neither region nor country could be
  // told from it.
  if (info.region == obd::Region::kUnknown && info.country.empty()) return;
  Line(indent + Padded("Maker", 16) + (info.maker.empty() ? Str255("not in our table") : Str255(info.maker)));
  Str255 region = obd::RegionName(info.region);
  // The region stands alone when the country is not known; otherwise it follows in brackets.
  Str255 country = info.country.empty() ? region : Str255(info.country) + " (" + region + ")";
  Line(indent + Padded("Country", 16) + country);
  std::string years = obd::ModelYearText(info);
  Line(indent + Padded("Model year", 16) + (years.empty() ? Str255("not given in position 10") : Str255(years)));
  Str255 check = CheckDigitName(info.check_digit);
  if (info.check_digit == obd::CheckDigit::kNotUsed) check += " outside North America";
  Line(indent + Padded("Check digit", 16) + check);
}

void PrintVin() {
  Line();
  Line("Vehicle identification number (service 09 PID 02)");
  if (SaidOutcome(Report.vin, "  ")) return;
  for (int i = 0; i < Report.unit_count; i++) {
    const UnitReport& u = Report.units[i];
    // Silent for a unit without the service; a failed read is still reported through SaidOutcome
    // below.
    if (u.vin.outcome == Outcome::kNotSupported) continue;
    Str255 label = Str255("  ") + Padded(UnitLabel(u), 18);
    if (!SaidOutcome(u.vin, label)) {
      Line(label + u.vin_text);
      PrintVinRead(DecodeUnitVin(u));
    }
  }
}

}  // namespace

void PrintTextClear() {
  Line();
  Line("Clearing the stored codes (service 04)");
  if (Report.clear.outcome == Outcome::kRead) {
    Line("  the car took the clear");
  } else {
    SaidOutcome(Report.clear, "  ");
  }
  Line("  Status now:");
  // The status after the clear has its own outcome and is shown even if the clear failed. The lamp
  // and count below come from the after_clear fields, not from those PrintStatus uses.
  if (SaidOutcome(Report.status_after_clear, "    ")) return;
  for (int i = 0; i < Report.unit_count; i++) {
    const UnitReport& u = Report.units[i];
    Str255 label = Str255("    ") + Padded(UnitLabel(u), 18);
    if (SaidOutcome(u.status_after_clear, label)) continue;
    Line(label + "lamp " + (u.lamp_after_clear ? "ON" : "off") + ", " + IntToStr(u.count_after_clear) + " stored code" +
         (u.count_after_clear == 1 ? "" : "s"));
  }
}

void TextLine(const Str255& text) { Line(text); }

Str255 PaddedText(const Str255& text, int width) { return Padded(text, width); }

bool SaidTextOutcome(const Section& section, const Str255& indent) { return SaidOutcome(section, indent); }

// Zero-padded, so 7 March 2024 is 2024-03-07. The JSON report uses the same text.
Str255 DateText() { return IntToStr(Report.year) + "-" + TwoDigits(Report.month) + "-" + TwoDigits(Report.day); }

Str255 TimeText() { return TwoDigits(Report.hour) + ":" + TwoDigits(Report.minute) + ":" + TwoDigits(Report.second); }

Str255 UnitLabel(const UnitReport& unit) {
  Str255 role = UnitRole(unit.address);
  // The address alone when no role is known. With a role, the label can outgrow the 18 columns
  // some sections give it.
  return role.Empty() ? unit.address : unit.address + " " + role;
}

int MonitorsNotComplete(const UnitReport& unit, int& supported) {
  Monitor monitors[kMonitorCount];
  ReadMonitors(unit.readiness, monitors);
  int open = 0;
  supported = 0;
  for (const Monitor& m : monitors) {
    // The complete flag of a monitor the unit lacks says nothing, so it is counted neither as
    // supported nor as open. A result of 0 therefore means "all complete" only when supported is
    // above 0.
    if (!m.supported) continue;
    supported++;
    if (!m.complete) open++;
  }
  return open;
}

void PrintTextReport() {
  Line(Str255("Quivelan vehicle report, ") + DateText() + " " + TimeText());
  Line();
  PrintAdapter();
  PrintStatus();
  PrintReadiness();
  PrintCodes("Stored codes (service 03)", Report.stored, &UnitReport::stored, &UnitReport::stored_codes);
  PrintCodes("Pending codes (service 07)", Report.pending, &UnitReport::pending, &UnitReport::pending_codes);
  PrintCodes("Permanent codes (service 0A)", Report.permanent, &UnitReport::permanent, &UnitReport::permanent_codes);
  PrintFreezeFrame();
  PrintVin();
  // The remaining sections come from print_beyond_codes_text.cpp, with the verdict last.
  PrintTextInspection();
  PrintTextVerdict();
}
