/*
 * Writes the readings of each round as CSV or JSON lines, to a file or to standard output. OpenLog
 * fixes the format, destination and units that the later calls share, so it comes before any row.
 * It also comes after the PIDs are chosen, because the CSV header is built from Live.pids;
 * WriteLogRow walks the same list in the same order, which keeps values under their headings.
 */
#include "live/log.h"

#include "base/globals.h"
#include "live/poll.h"
#include "pc/api.h"

namespace {

QV_GLOBAL LogKind Kind;
QV_GLOBAL bool Imperial;
QV_GLOBAL bool ToFile;
QV_GLOBAL pc::TextFile File;

void Put(const std::string& record) {
  if (ToFile) {
    pc::WriteRecord(File, record);
  } else {
    pc::ConsoleWriteRecord(record);
  }
}

// A CSV field: quoted when it holds a comma or a quote.
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string JsonString(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

// The remainder is padded to two digits: 1205 gives "12", then "0" and "5", so "12.05" and not
// "12.5".
std::string SecondsText(long hundredths) {
  std::string cents = std::to_string(hundredths % 100);
  return std::to_string(hundredths / 100) + "." + (cents.size() == 1 ? "0" : "") + cents;
}

void OpenLog(LogKind kind, const std::string& file, bool imperial) {
  Kind = kind;
  Imperial = imperial;
  ToFile = !file.empty();
  if (Kind == LogKind::kNone) return;
  if (ToFile) pc::Rewrite(File, Str255(file));
  if (Kind != LogKind::kCsv) return;
  std::string header = "time (s)";
  for (int i = 0; i < Live.pid_count; i++) {
    const obd::Pid& pid = *Live.pids[i].pid;
    for (int f = 0; f < pid.field_count; f++) {
      const obd::Field& field = pid.fields[f];
      const char* unit = obd::UnitText(field.unit, Imperial);
      header += std::string(",") + field.short_name + (*unit ? std::string(" (") + unit + ")" : "");
    }
  }
  Put(header + "\n");
}

void WriteLogRow(long hundredths) {
  if (Kind == LogKind::kNone) return;
  // The time opens the row, so every field after it can bring its own leading comma.
  std::string row = Kind == LogKind::kCsv ? SecondsText(hundredths) : "{\"time\": " + SecondsText(hundredths);
  for (int i = 0; i < Live.pid_count; i++) {
    const LivePid& live = Live.pids[i];
    for (int f = 0; f < live.pid->field_count; f++) {
      const obd::Field& field = live.pid->fields[f];
      obd::Reading reading = obd::ReadField(field, live.bytes, live.length);
      std::string text = obd::ReadingText(field, reading, Imperial);
      if (Kind == LogKind::kCsv) {
        row += "," + CsvField(text);
        continue;
      }
      std::string value = "null";
      // Only linear fields go out as bare JSON numbers; other kinds are quoted, and an absent
      // reading stays null.
      if (reading.present) value = field.kind == obd::Kind::kLinear ? text : JsonString(text);
      row += std::string(", \"") + field.short_name + "\": " + value;
    }
  }
  Put(row + (Kind == LogKind::kJson ? "}\n" : "\n"));
}

void CloseLog() {
  if (Kind == LogKind::kNone || !ToFile) return;
  // Cleared before closing, so a second call, such as AtExit's after LiveMain's own, returns at
  // once.
  Kind = LogKind::kNone;
  pc::Close(File);
}
