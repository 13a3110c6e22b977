/*
 * Describes trouble codes in two settings. DescribeCodes works from the command line alone and
 * ends the run, while the functions for the report look in the global Report for a VIN that names
 * the maker, so they need the units to have been read first. Both go through obd::ReadCode, which
 * must accept a code before its description is looked up.
 */
#include "report/describe.h"

#include "obd/descriptions.h"
#include "pc/api.h"
#include "report/print.h"

namespace {

constexpr uint16_t kDescribed = 0;
constexpr uint16_t kNotACode = 2;

bool IsOption(const Str255& word) { return word == Str255("--describe") || word == Str255("--json"); }

// The maker a valid VIN of the car names, "" when none does.
std::string CarMaker() {
  // The first unit whose VIN is valid and names a maker decides for the whole car.
  for (int i = 0; i < Report.unit_count; i++) {
    const UnitReport& u = Report.units[i];
    if (u.vin.outcome != Outcome::kRead) continue;
    obd::VinInfo info = DecodeUnitVin(u);
    if (info.valid && !info.maker.empty()) return info.maker;
  }
  return "";
}

// A text that is no code still gets a kind and a description, so the report's callers have no
// failure to handle.
obd::CodeText Described(const Str255& code) {
  std::string text;
  if (!obd::ReadCode(code.ToStd(), text)) return {obd::CodeKind::kReserved, "Not a trouble code"};
  return obd::DescribeCode(text, CarMaker());
}

}  // namespace

bool DescribeAsked() {
  for (int i = 1; i <= pc::ParamCount(); i++) {
    if (pc::ParamStr(i) == Str255("--describe")) return true;
  }
  return false;
}

// The first pass finds --json and counts the codes, because the opening bracket must be written
// before any code and --json may stand after them.
void DescribeCodes() {
  bool json = false;
  int words = 0;
  for (int i = 1; i <= pc::ParamCount(); i++) {
    if (pc::ParamStr(i) == Str255("--json")) json = true;
    if (!IsOption(pc::ParamStr(i))) words++;
  }
  if (words == 0) {
    pc::ErrorWriteLn("quivelan-report: --describe needs one code or more, as P0301");
    pc::Halt(kNotACode);
  }
  uint16_t exit_code = kDescribed;
  bool first = true;
  if (json) pc::ConsoleWriteLn("[");
  for (int i = 1; i <= pc::ParamCount(); i++) {
    Str255 word = pc::ParamStr(i);
    if (IsOption(word)) continue;
    std::string code;
    if (!obd::ReadCode(word.ToStd(), code)) {
      pc::ErrorWriteLn(Str255("quivelan-report: \"") + word + "\" is not a trouble code (a letter P, C, B or U, " +
                       "a digit 0-3 and three hexadecimal digits, as P0301)");
      // A bad word does not stop the run: the codes after it are still described, but the exit
      // code stays at 2.
      exit_code = kNotACode;
      continue;
    }
    obd::CodeText described = obd::DescribeCode(code);
    if (!json) {
      pc::ConsoleWriteLn(Str255(code) + "  " + described.text);
      continue;
    }
    // An object is closed only when the next good code turns up, or after the loop. A bad word in
    // between or at the end therefore leaves no stray comma, and a run with no good code prints an
    // empty array.
    if (!first) pc::ConsoleWriteLn("  },");
    first = false;
    pc::ConsoleWriteLn(Str255("  {\"code\": ") + JsonString(code) +
                       ", \"kind\": " + JsonString(obd::CodeKindName(described.kind)) + ",");
    pc::ConsoleWriteLn(Str255("   \"description\": ") + JsonString(described.text));
  }
  if (json && !first) pc::ConsoleWriteLn("  }");
  if (json) pc::ConsoleWriteLn("]");
  pc::Halt(exit_code);
}

obd::VinInfo DecodeUnitVin(const UnitReport& unit) {
  // A report of 2026 admits model years up to 2027; a year of 0 is passed on as 0.
  int latest = Report.year == 0 ? 0 : Report.year + 1;
  return obd::DecodeVin(unit.vin_text.ToStd(), latest);
}

Str255 ReportCodeText(const Str255& code) { return Described(code).text; }

const char* ReportCodeKind(const Str255& code) { return obd::CodeKindName(Described(code).kind); }

const char* CheckDigitName(obd::CheckDigit check) {
  switch (check) {
    case obd::CheckDigit::kHolds: return "holds";
    case obd::CheckDigit::kWrong: return "wrong";
    case obd::CheckDigit::kNotUsed: return "not used";
  }
  return "not used";
}
