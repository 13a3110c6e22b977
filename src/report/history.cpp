/*
 * Condenses the global Report into one history entry and lists saved entries again as text or
 * JSON. SaveReport takes its readiness from the same Judge as the verdict, so the two agree. The
 * lists in an entry are plain text with separators, which Array splits again for the JSON output.
 * Each of the two public functions opens its own store, and reads or writes only once that has
 * succeeded.
 */
#include "report/history.h"

#include "dtc/dtc.h"
#include "history/history.h"
#include "pc/api.h"
#include "report/print.h"
#include "report/verdict.h"

namespace {

// The first VIN read stands for the car; "" is listed later as a car without a VIN.
std::string FirstVin() {
  for (int i = 0; i < Report.unit_count; i++) {
    if (Report.units[i].vin.outcome == Outcome::kRead) return Report.units[i].vin_text.ToStd();
  }
  return "";
}

// -1 means that no unit gave a distance; PrintHistory prints that as null in JSON and leaves it
// out of the text.
long DistanceSinceClear() {
  for (int i = 0; i < Report.unit_count; i++) {
    const PidAnswer& distance = Report.units[i].inspection.pids[kDistanceSinceClear];
    if (distance.section.outcome == Outcome::kRead) return PidNumber(distance);
  }
  return -1;
}

std::string StoredCodes() {
  std::string codes;
  for (int i = 0; i < Report.unit_count; i++) {
    const UnitReport& u = Report.units[i];
    if (u.stored.outcome != Outcome::kRead) continue;
    // Each code is four characters, starting at 1, 5, 9 and so on; an incomplete group at the end
    // is ignored. Units are not compared, so a code stored in two of them appears twice.
    for (int c = 1; c + 3 <= u.stored_codes.Length(); c += 4)
      codes += (codes.empty() ? "" : " ") + FormatTroubleCode(Copy(u.stored_codes, c, 4)).ToStd();
  }
  return codes;
}

void Out(const std::string& line) { pc::ConsoleWriteLn(Str255(line)); }

std::string Quoted(const std::string& text) { return JsonText(Str255(text)).ToStd(); }

// A list of `separator`-separated items as a JSON array.
std::string Array(const std::string& list, const std::string& separator) {
  std::string out = "[";
  size_t start = 0;
  // "P0301 P0420" split at " " gives ["P0301", "P0420"], and an empty list gives []. The separator
  // must be the one the list was joined with.
  while (start < list.size()) {
    size_t end = list.find(separator, start);
    if (end == std::string::npos) end = list.size();
    out += (out.size() > 1 ? ", " : "") + Quoted(list.substr(start, end - start));
    start = end + separator.size();
  }
  return out + "]";
}

std::string Joined(const std::vector<std::string>& items) {
  std::string out;
  for (const std::string& item : items) out += (out.empty() ? "" : ", ") + item;
  return out;
}

}  // namespace

bool SaveReport(bool after_clear, const std::string& json, std::string* error) {
  history::Entry entry;
  entry.time = (DateText() + " " + TimeText()).ToStd();
  entry.vin = FirstVin();
  int year = ReportModelYear();
  VerdictFacts facts = after_clear ? ReportFactsAfterClear(year) : ReportFacts(year);
  entry.ready = Judge(facts).ready;
  entry.lamp = !facts.lamp_units.Empty();
  entry.not_complete = facts.monitor_names.ToStd();
  if (after_clear) {
    // The codes the status after the clear counts: none, or not known.
    bool none = Report.status_after_clear.outcome == Outcome::kRead;
    // One unit that still counts a code, or a status that was not read, keeps the codes stored
    // before the clear in the entry.
    for (int i = 0; i < Report.unit_count; i++) none = none && Report.units[i].count_after_clear == 0;
    entry.codes = none ? "" : StoredCodes();
  } else {
    entry.codes = StoredCodes();
    entry.distance_km = DistanceSinceClear();
  }
  entry.json = json;
  history::Store store;
  // Save runs only after Open succeeds, so `error` comes from the step that failed.
  return store.Open(history::DefaultPath(), error) && store.Save(entry, error);
}

bool PrintHistory(const std::string& vin, bool as_json, std::string* error) {
  history::Store store;
  std::vector<history::Entry> entries;
  // Nothing is printed before both steps succeed, so a failure cannot leave half a JSON array
  // behind.
  if (!store.Open(history::DefaultPath(), error) || !store.List(vin, &entries, error)) return false;
  if (as_json) Out("[");
  for (size_t i = 0; i < entries.size(); i++) {
    const history::Entry& e = entries[i];
    // Only neighbours are compared, so this relies on the list keeping each car's entries together
    // and in order of time. The first entry of a car has nothing to be compared with and gets no
    // changes.
    bool first_of_car = i == 0 || entries[i - 1].vin != e.vin;
    std::vector<std::string> changes;
    if (!first_of_car) changes = history::Changes(entries[i - 1], e);
    std::string distance = e.distance_km < 0 ? "" : std::to_string(e.distance_km);
    if (as_json) {
      Out(std::string("  {\"time\": ") + Quoted(e.time) + ", \"vin\": " + (e.vin.empty() ? "null" : Quoted(e.vin)) +
          ", \"ready\": " + (e.ready ? "true" : "false") + ", \"lamp\": " + (e.lamp ? "true" : "false") + ",");
      Out("   \"codes\": " + Array(e.codes, " ") + ", \"not_complete\": " + Array(e.not_complete, ", ") +
          ", \"distance_km\": " + (distance.empty() ? "null" : distance) + ",");
      std::string list = "[";
      for (const std::string& change : changes) list += (list.size() > 1 ? ", " : "") + Quoted(change);
      Out("   \"changes\": " + list + "], \"report\":");
      // The document as it was saved, its lines indented.
      size_t start = 0;
      // The saved document goes out as raw JSON, not as a quoted string. Each line is printed up
      // to its newline, so text after the last newline would not appear.
      for (size_t end = e.json.find('\n'); end != std::string::npos; end = e.json.find('\n', start)) {
        Out("   " + e.json.substr(start, end - start));
        start = end + 1;
      }
      Out(i + 1 < entries.size() ? "  }," : "  }");
      continue;
    }
    if (first_of_car) {
      if (i > 0) Out("");
      Out("History of " + (e.vin.empty() ? std::string("a car without a VIN") : e.vin));
    }
    std::string line = "  " + e.time + "  lamp " + (e.lamp ? "ON " : "off") + "  codes " +
                       (e.codes.empty() ? std::string("none") : e.codes);
    line += "  not complete: " + (e.not_complete.empty() ? std::string("none") : e.not_complete);
    if (!distance.empty()) line += "  " + distance + " km since the clear";
    Out(line + "  ready: " + (e.ready ? "yes" : "no"));
    // An entry equal to the one before it gets no line here; the JSON form shows an empty array
    // instead.
    if (!changes.empty()) Out("      since the one before: " + Joined(changes));
  }
  if (as_json) Out("]");
  if (!as_json && entries.empty()) Out("No saved reports" + (vin.empty() ? std::string() : " of " + vin) + ".");
  return true;
}
