/*
 * Shows the fields of the chosen PIDs as rows of text and keeps each numeric row's minimum,
 * maximum and recent averages. OpenTable builds the rows from Live, so the PIDs must be chosen
 * before it. DrawTable then follows each round: DrawRow both records the new reading and paints
 * the row, so a second call for one round would count its values twice. Keys are read at each draw
 * and each quit check, and a quit request stays set until the next OpenTable.
 */
#include "live/table.h"

#include "base/globals.h"
#include "live/log.h"
#include "live/poll.h"
#include "pc/api.h"

namespace {

constexpr int kRows = 22;          // rows 3 to 24
constexpr int kSparkColumns = 15;  // a minute, four seconds a column
constexpr long kSparkHundredths = 400;
constexpr uint8_t kNormal = 0x07, kTitle = 0x70, kHead = 0x0F, kSpark = 0x0A;
// From a low value to a high one: light to full shade.
constexpr uint8_t kSparkGlyphs[5] = {'_', 0xB0, 0xB1, 0xB2, 0xDB};

struct Bucket {
  long id;  // which four seconds since the start, +1; 0: empty
  double sum;
  int count;
};

// `low`, `high` and the bucket sums are in the units shown, so `Imperial` must stay the same from
// one OpenTable to the next.
struct Row {
  int pid;    // index into Live.pids
  int field;  // of the PID
  bool seen;
  double low, high;
  Bucket spark[kSparkColumns];
};

// The table's rows are a few hundred bytes each, reset at every start.
QV_GLOBAL Row Rows[kRows];
QV_GLOBAL int RowCount;
QV_GLOBAL bool Imperial;
QV_GLOBAL bool QuitAsked;

// Text too wide loses its end, even when set to the right.
std::string Fit(std::string text, size_t width, bool right) {
  if (text.size() > width) text.resize(width);
  std::string pad(width - text.size(), ' ');
  return right ? pad + text : text + pad;
}

void Put(uint8_t x, uint8_t y, const std::string& text, uint8_t attr) {
  pc::GotoXY(x, y);
  pc::SetTextAttr(attr);
  pc::WriteText(Str255(text));
}

std::string Number(const obd::Field& field, double value) {
  return obd::FixedText(value, obd::ShownDecimals(field, Imperial));
}

void DrawRow(int index, long hundredths) {
  Row& row = Rows[index];
  const LivePid& live = Live.pids[row.pid];
  const obd::Field& field = live.pid->fields[row.field];
  obd::Reading reading = obd::ReadField(field, live.bytes, live.length);
  uint8_t y = static_cast<uint8_t>(3 + index);
  // Starts at 1 so that 0 can mean an empty slot: 0 to 399 hundredths is bucket 1, 400 to 799
  // bucket 2.
  long bucket = hundredths / kSparkHundredths + 1;
  if (reading.present && field.kind == obd::Kind::kLinear) {
    double shown = obd::Shown(reading.value, field.unit, Imperial);
    if (!row.seen || shown < row.low) row.low = shown;
    if (!row.seen || shown > row.high) row.high = shown;
    row.seen = true;
    Bucket& slot = row.spark[bucket % kSparkColumns];
    // The slots are a ring: bucket 16 lands on slot 1, where bucket 1 was, and the differing id
    // clears the old sum.
    if (slot.id != bucket) slot = {bucket, 0, 0};
    slot.sum += shown;
    slot.count++;
  }
  std::string line = Fit(field.name, 28, false) + " ";
  if (field.kind != obd::Kind::kLinear) {
    // As wide as the four columns below with their spaces: 9 + 1 + 6 + 1 + 8 + 1 + 8 = 34.
    line += Fit(reading.present ? obd::ReadingText(field, reading, Imperial) : "-", 34, false);
  } else {
    line += Fit(reading.present ? obd::ReadingText(field, reading, Imperial) : "-", 9, true) + " ";
    line += Fit(obd::UnitText(field.unit, Imperial), 6, false) + " ";
    line += Fit(row.seen ? Number(field, row.low) : "", 8, true) + " ";
    line += Fit(row.seen ? Number(field, row.high) : "", 8, true);
  }
  Put(1, y, Fit(line, 64, false) + " ", kNormal);
  std::string spark;
  for (int c = 0; c < kSparkColumns; c++) {
    long id = bucket - (kSparkColumns - 1) + c;
    // In the first minute `id` can be negative, and so can its remainder: -13 gives -13, then 2
    // once 15 is added.
    const Bucket& slot = row.spark[((id % kSparkColumns) + kSparkColumns) % kSparkColumns];
    if (id < 1 || slot.id != id || slot.count == 0) {
      spark += ' ';
    } else {
      spark += static_cast<char>(kSparkGlyphs[SparkLevel(slot.sum / slot.count, row.low, row.high)]);
    }
  }
  Put(66, y, spark, kSpark);
}

void LookAtKeys() {
  while (pc::KeyPressed()) {
    uint8_t key = pc::ReadKey();
    if (key == 0) {
      pc::ReadKey();  // an extended key
    } else if (key == 'q' || key == 'Q' || key == 27 || key == 3) {
      QuitAsked = true;
    }
  }
}

}  // namespace

// A flat range gets the middle shade. From 0 to 100, 50 gives 2, and 100 would give 5, hence the
// limit of 4.
int SparkLevel(double value, double low, double high) {
  if (high <= low) return 2;
  int level = static_cast<int>((value - low) / (high - low) * 5);
  return level < 0 ? 0 : (level > 4 ? 4 : level);
}

void OpenTable(const std::string& adapter, bool imperial, const std::string& log_name) {
  Imperial = imperial;
  QuitAsked = false;
  RowCount = 0;
  for (int i = 0; i < Live.pid_count; i++) {
    for (int f = 0; f < Live.pids[i].pid->field_count && RowCount < kRows; f++)
      Rows[RowCount++] = {i, f, false, 0, 0, {}};
  }
  pc::Window(1, 1, 80, 25);
  pc::SetTextAttr(kNormal);
  pc::ClrScr();
  Put(1, 1, Fit(" Quivelan live  " + adapter, 80, false), kTitle);
  Put(1, 2,
      Fit("Value", 28, false) + " " + Fit("Now", 9, true) + " " + Fit("Unit", 6, false) + " " + Fit("Min", 8, true) +
          " " + Fit("Max", 8, true) + "  " + "Last minute",
      kHead);
  std::string foot = " q, Esc: end";
  if (!log_name.empty()) foot += "   log: " + log_name;
  Put(1, 25, Fit(foot, 55, false), kNormal);
  LookAtKeys();
}

void DrawTable(long hundredths) {
  for (int i = 0; i < RowCount; i++) DrawRow(i, hundredths);
  // Tenths of a value a second: 250 values in 1000 hundredths give 250, shown as 25.0.
  long rate_tenths = hundredths > 0 ? Live.values * 1000 / hundredths : 0;
  std::string rate = std::to_string(rate_tenths / 10) + "." + std::to_string(rate_tenths % 10) + " values/s  " +
                     SecondsText(hundredths) + " s";
  Put(56, 25, Fit(rate, 24, true).substr(0, 24), kNormal);
  LookAtKeys();
}

bool TableQuitAsked() {
  LookAtKeys();
  return QuitAsked;
}
