#include "base/globals.h"
#include "base/hex.h"
#include "dtc/dtc.h"
#include "elm/link.h"
#include "pc/api.h"
#include "report/describe.h"
#include "report/print.h"

// The document is written a line at a time, each line a member or an element, so that
// no line comes near the console's line length.
namespace {

// A string cut at this length says so with "...": a line holds at most 255 characters,
// and one cut anywhere else would leave the document unreadable.
constexpr int kLongestString = 160;

Str255 Json(const Str255& text) {
  Str255 out = "\"";
  for (int i = 1; i <= text.Length(); i++) {
    uint8_t c = text[i];
    Str255 piece;
    if (c == '"' || c == '\\') {
      piece = Str255::Char('\\') + Str255::Char(c);
    } else if (c < 0x20 || c >= 0x7F) {
      // Characters beyond ASCII come from the chip's own texts: written out, never passed on.
      piece = Str255("\\u00") + HexByte(c, true);
    } else {
      piece = Str255::Char(c);
    }
    if (out.Length() + piece.Length() > kLongestString) {
      out += "...";
      break;
    }
    out += piece;
  }
  return out + "\"";
}

// The value goes in as it is: strings must have been through Json, while numbers, true, false and
// null are passed plain.
Str255 Member(const char* name, const Str255& value) { return Json(name) + ": " + value; }

// Scripts compare these words, so changing one changes the format. The return after the switch
// serves a value that no case names.
const char* OutcomeName(Outcome o) {
  switch (o) {
    case Outcome::kRead: return "read";
    case Outcome::kNotSupported: return "not supported";
    case Outcome::kFailed: return "failed";
    case Outcome::kNotAsked: return "not asked";
  }
  return "not asked";
}

// `"status": "read"` and the message, if any, as the start of an object's members.
Str255 StatusMembers(const Section& section) {
  // No brace and no trailing comma, so that callers can open the object themselves and append
  // further members.
  Str255 text = Member("status", Json(OutcomeName(section.outcome)));
  if (!section.message.Empty()) text += Str255(", ") + Member("message", Json(section.message));
  return text;
}

// While the report is kept for the history, its lines go there and not to the console.
QV_GLOBAL std::string* Kept;

void Line(const Str255& text) {
  if (Kept) {
    *Kept += text.ToStd() + "\n";
    return;
  }
  pc::ConsoleWriteLn(text);
}

// The text is a bare JSON literal and must not go through Json, which would make it a string.
Str255 Bool(bool v) { return v ? "true" : "false"; }

void CodeList(const char* name, const Section& section, const Str255& raw, bool last) {
  Str255 head = Str255("      ") + Json(name) + ": {" + StatusMembers(section);
  if (section.outcome != Outcome::kRead) {
    Line(head + (last ? "}" : "},"));
    return;
  }
  Line(head + ", \"codes\": [");
  for (int c = 1; c + 3 <= raw.Length(); c += 4) {
    Str255 code = FormatTroubleCode(Copy(raw, c, 4));
    Line(Str255("        {") + Member("code", Json(code)) + ", " + Member("description", Json(ReportCodeText(code))) +
         ", " + Member("kind", Json(ReportCodeKind(code))) + (c + 4 <= raw.Length() ? "}," : "}"));
  }
  Line(last ? "      ]}" : "      ]},");
}

// Uses the unit's status section, because the readiness bytes come in the same answer as the lamp
// and the count.
void Readiness(const UnitReport& u) {
  Str255 head = "      \"readiness\": {";
  if (u.status.outcome != Outcome::kRead) {
    Line(head + StatusMembers(u.status) + "},");
    return;
  }
  int supported = 0;
  // This call also sets `supported`, which the ignition line below depends on, so it must come
  // first.
  int open = MonitorsNotComplete(u, supported);
  // Bit 3 of B says spark or compression only of a unit that has monitors; one with
  // none would read as spark whatever it is.
  Str255 ignition = supported == 0 ? Str255("null") : Json(CompressionIgnition(u.readiness) ? "compression" : "spark");
  Line(head + StatusMembers(u.status) + ", " + Member("ignition", ignition) + ", " +
       Member("supported", IntToStr(supported)) + ", " + Member("not_complete", IntToStr(open)) + ", \"monitors\": [");
  Monitor monitors[kMonitorCount];
  ReadMonitors(u.readiness, monitors);
  // The bit of a monitor the unit does not have is no news of it: null, not "complete".
  for (int m = 0; m < kMonitorCount; m++) {
    // Monitors the unit lacks are listed too, so the array has kMonitorCount elements for any unit
    // that was read.
    Line(Str255("        {") + Member("name", Json(monitors[m].name)) + ", " +
         Member("supported", Bool(monitors[m].supported)) + ", " +
         Member("complete", monitors[m].supported ? Bool(monitors[m].complete) : Str255("null")) +
         (m + 1 < kMonitorCount ? "}," : "}"));
  }
  // The comma is fixed because the code lists follow in Unit.
  Line("      ]},");
}

void FreezeFrame(const UnitReport& u) {
  Str255 head = Str255("      \"freeze_frame\": {") + StatusMembers(u.freeze);
  bool stored = !u.freeze_code.Empty() && u.freeze_code != Str255("0000");
  if (u.freeze.outcome != Outcome::kRead || !stored) {
    if (u.freeze.outcome == Outcome::kRead) head += ", \"code\": null";
    Line(head + "},");
    return;
  }
  Str255 code = FormatTroubleCode(u.freeze_code);
  Line(head + ", " + Member("code", Json(code)) + ", " + Member("description", Json(ReportCodeText(code))) +
       ", \"values\": [");
  // A value the report cannot decode is left out; the comma goes after every value but the last shown.
  Str255 pending;
  for (int v = 0; v < u.value_count; v++) {
    FreezeShown shown[kMaxShownPerPid];
    int count = DecodeFreezeValue(u.values[v], shown);
    for (int f = 0; f < count; f++) {
      if (!pending.Empty()) Line(pending + ",");
      pending = Str255("        {") + Member("pid", Json(Copy(AnswerHeader(u.values[v].pid), 1, 2))) + ", " +
                Member("name", Json(shown[f].name)) + ", " + Member("value", shown[f].amount) + ", " +
                Member("unit", Json(shown[f].unit));
      if (!shown[f].state.Empty()) pending += Str255(", ") + Member("state", Json(shown[f].state));
      pending += "}";
    }
  }
  if (!pending.Empty()) Line(pending);
  Line("      ]},");
}

Str255 OrNull(const std::string& text) { return text.empty() ? Str255("null") : Json(text); }

// The VIN as sent and as read, over three lines: one would not hold a long reason; the
// inspection's members follow it.
void Vin(const UnitReport& u) {
  Str255 vin = Str255("      \"vin\": {") + StatusMembers(u.vin);
  if (u.vin.outcome != Outcome::kRead) {
    Line(vin + "},");
    return;
  }
  obd::VinInfo info = DecodeUnitVin(u);
  Line(vin + ", " + Member("vin", Json(u.vin_text)) + ", " + Member("valid", Bool(info.valid)) + ",");
  Line(Str255("        ") + Member("reason", OrNull(info.reason)) + ", " + Member("maker", OrNull(info.maker)) + ", " +
       Member("country", OrNull(info.country)) + ",");
  Str255 years = "[";
  for (int y = 0; y < info.model_year_count; y++) years += (y == 0 ? "" : ", ") + IntToStr(info.model_years[y]);
  Line(Str255("        ") + Member("region", OrNull(obd::RegionName(info.region))) + ", " +
       Member("model_years", years + "]") + ", " + Member("check_digit", Json(CheckDigitName(info.check_digit))) +
       "},");
}

void Unit(const UnitReport& u, bool last) {
  Str255 role = UnitRole(u.address);
  Line(Str255("    {") + Member("address", Json(u.address)) + ", " +
       Member("role", role.Empty() ? Str255("null") : Json(role)) + ",");
  Str255 status = Str255("      \"status\": {") + StatusMembers(u.status);
  if (u.status.outcome == Outcome::kRead)
    status += Str255(", ") + Member("lamp", Bool(u.lamp)) + ", " + Member("stored_count", IntToStr(u.count));
  Line(status + "},");
  Readiness(u);
  CodeList("stored", u.stored, u.stored_codes, false);
  CodeList("pending", u.pending, u.pending_codes, false);
  CodeList("permanent", u.permanent, u.permanent_codes, false);
  FreezeFrame(u);
  Vin(u);
  PrintJsonInspection(u);
  Line(last ? "    }" : "    },");
}

// The document's first line and its name and version.
void Heading() {
  Line("{");
  Line(Str255("  ") + Member("report", Json("quivelan-report")) + ", " + Member("version", Json("0.96")) + ",");
}

void Clear() {
  Line(Str255("  \"clear\": {") + StatusMembers(Report.clear) + ",");
  Line(Str255("    \"status_after\": {") + StatusMembers(Report.status_after_clear) + "},");
  Line("    \"units\": [");
  for (int i = 0; i < Report.unit_count; i++) {
    const UnitReport& u = Report.units[i];
    Str255 line = Str255("      {") + Member("address", Json(u.address)) + ", " + StatusMembers(u.status_after_clear);
    if (u.status_after_clear.outcome == Outcome::kRead)
      line += Str255(", ") + Member("lamp", Bool(u.lamp_after_clear)) + ", " +
              Member("stored_count", IntToStr(u.count_after_clear));
    Line(line + (i + 1 < Report.unit_count ? "}," : "}"));
  }
  Line("    ]");
  Line("  }");
}

}  // namespace

void KeepJson(std::string* into) { Kept = into; }

Str255 JsonText(const Str255& text) { return Json(text); }

Str255 JsonStatus(const Section& section) { return StatusMembers(section); }

void JsonLine(const Str255& text) { Line(text); }

void PrintJsonReport() {
  Heading();
  Line(Str255("  ") + Member("date", Json(DateText())) + ", " + Member("time", Json(TimeText())) + ",");
  Line(Str255("  \"adapter\": {") + Member("identity", Json(Report.identity)) + ", " +
       Member("elm327", Bool(Report.elm327)) + ", " + Member("simulated", Bool(Report.simulated)) + ",");
  Str255 voltage = Str255("    \"voltage\": {") + StatusMembers(Report.voltage);
  if (Report.voltage.outcome == Outcome::kRead) voltage += Str255(", ") + Member("volts", Report.volts);
  Line(voltage + "},");
  Str255 protocol = Str255("    \"protocol\": {") + StatusMembers(Report.protocol);
  if (Report.protocol.outcome == Outcome::kRead) {
    protocol += Str255(", ") + Member("number", IntToStr(Report.protocol_number)) + ", " +
                Member("name", Json(ProtocolName(Report.protocol_number))) + ", " +
                Member("automatic", Bool(Report.protocol_automatic));
  }
  Line(protocol + "}");
  Line("  },");
  Line("  \"car\": {");
  Line(Str255("    \"status\": {") + StatusMembers(Report.status) + "},");
  Line(Str255("    \"stored\": {") + StatusMembers(Report.stored) + "},");
  Line(Str255("    \"pending\": {") + StatusMembers(Report.pending) + "},");
  Line(Str255("    \"permanent\": {") + StatusMembers(Report.permanent) + "},");
  Line(Str255("    \"freeze_frame\": {") + StatusMembers(Report.freeze) + "},");
  Line(Str255("    \"vin\": {") + StatusMembers(Report.vin) + "}");
  Line("  },");
  PrintJsonVerdict();
  Line("  \"units\": [");
  for (int i = 0; i < Report.unit_count; i++) Unit(Report.units[i], i + 1 == Report.unit_count);
  Line("  ]");
  Line("}");
}

void PrintJsonClear() {
  Heading();
  Clear();
  Line("}");
}

Str255 JsonString(const Str255& text) { return Json(text); }
