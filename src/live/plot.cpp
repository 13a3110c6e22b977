/*
 * Draws a CSV log as SVG by reading the same text several times instead of storing its rows. The
 * first pass finds the time range and each column's lowest and highest value, and drops columns
 * that hold words or nothing. Then each remaining column gets a strip, and the log is read again
 * from the top for that strip's polyline. One Line buffer serves every pass, and the time axis
 * comes last, below the strips. A refused log leaves `svg` untouched.
 */
#include "live/plot.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "obd/pids.h"

namespace {

constexpr int kLeft = 230, kRight = 20, kWidth = 960;
constexpr int kStrip = 80, kGap = 14, kTop = 20, kAxis = 40;
constexpr int kMaxColumns = 64;

// What the first pass learns of a column; `low` and `high` count only once `any` is set.
struct Column {
  std::string title;
  bool numeric = true;
  bool any = false;
  double low = 0, high = 0;
};

// Field 0 is the time and field c + 1 belongs to column c, hence the one extra. Fields from
// `count` on still hold text of earlier lines, so `count` must be checked before they are read.
struct Line {
  std::string fields[kMaxColumns + 1];
  int count = 0;
  const std::string& operator[](int i) const { return fields[i]; }
};

// The fields of one CSV line, quotes taken off; those past the columns kept dropped.
void Fields(std::string_view text, Line& line) {
  line.count = 1;
  line.fields[0].clear();
  bool quoted = false;
  std::string dropped;
  // `count` runs past the array while a line has too many fields; their text then goes to
  // `dropped`, and the count is cut to 65 at the end.
  auto back = [&]() -> std::string& { return line.count <= kMaxColumns + 1 ? line.fields[line.count - 1] : dropped; };
  for (size_t i = 0; i < text.size(); i++) {
    char c = text[i];
    if (quoted) {
      // Inside quotes a doubled quote stands for one: "a ""b""" gives a "b".
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        back() += '"';
        i++;
      } else if (c == '"') {
        quoted = false;
      } else {
        back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      line.count++;
      if (line.count <= kMaxColumns + 1) line.fields[line.count - 1].clear();
    } else if (c != '\r') {
      back() += c;
    }
  }
  line.count = std::min(line.count, kMaxColumns + 1);
}

// Each line of the log that is not empty, in turn.
class Lines {
 public:
  explicit Lines(const std::string& csv) : csv_(csv) {}
  bool Next(Line& line) {
    while (start_ < csv_.size()) {
      size_t end = csv_.find('\n', start_);
      if (end == std::string::npos) end = csv_.size();
      std::string_view text(csv_.data() + start_, end - start_);
      start_ = end + 1;
      if (text.empty() || text == "\r") continue;
      Fields(text, line);
      return true;
    }
    return false;
  }

 private:
  // Only a reference: the log's text must outlive this object.
  const std::string& csv_;
  size_t start_ = 0;
};

// "-12.5" and the like; false for anything else (a state's words, nothing).
bool Number(const std::string& text, double& value) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  double whole = 0, scale = 1;
  bool digits = false, dot = false;
  for (; i < text.size(); i++) {
    char c = text[i];
    if (c == '.' && !dot) {
      dot = true;
    } else if (c >= '0' && c <= '9') {
      digits = true;
      if (dot) scale /= 10;
      // The digits gather as a whole number and are scaled once at the end: "-12.5" becomes 125
      // with scale 0.1, then -12.5.
      whole = whole * 10 + (c - '0');
    } else {
      return false;
    }
  }
  if (!digits) return false;
  value = (negative ? -whole : whole) * scale;
  return true;
}

std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (c == '&') {
      out += "&amp;";
    } else if (c == '"') {
      out += "&quot;";
    } else {
      out += c;
    }
  }
  return out;
}

std::string At(double value) { return obd::FixedText(value, 1); }

// A round step for the time axis: about eight ticks over `span` seconds.
double TimeStep(double span) {
  // The first step that needs ten intervals or fewer: 600 seconds gives 60, since 30 would need
  // 20.
  const double steps[] = {1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200};
  for (double step : steps) {
    if (span / step <= 10) return step;
  }
  return 14400;
}

// No decimals for whole numbers or from 100 up, one from 10, else two: 850.5 gets none, 12.5 one,
// 0.75 two.
std::string Label(double value) {
  double size = value < 0 ? -value : value;
  return obd::FixedText(value, size >= 100 || value == static_cast<long>(value) ? 0 : (size >= 10 ? 1 : 2));
}

}  // namespace

bool PlotLog(const std::string& csv, std::string& svg, std::string& problem) {
  Line line;
  Lines header(csv);
  if (!header.Next(line) || line[0] != "time (s)") {
    problem = "not a log of quivelan-live: its first line must start with \"time (s)\"";
    return false;
  }
  Column columns[kMaxColumns];
  int column_count = line.count - 1;
  for (int c = 0; c < column_count; c++) columns[c].title = line[c + 1];
  long times = 0;
  double t_low = 0, t_high = 0;
  while (header.Next(line)) {
    double t = 0;
    if (!Number(line[0], t)) continue;
    t_low = times == 0 ? t : std::min(t, t_low);
    t_high = times == 0 ? t : std::max(t, t_high);
    times++;
    for (int c = 0; c < column_count; c++) {
      Column& col = columns[c];
      // An empty or absent cell is only a gap; a word, below, keeps the whole column off the
      // chart.
      if (c + 1 >= line.count || line[c + 1].empty()) continue;
      double v = 0;
      if (!Number(line[c + 1], v)) {
        col.numeric = false;
        continue;
      }
      if (!col.any || v < col.low) col.low = v;
      if (!col.any || v > col.high) col.high = v;
      col.any = true;
    }
  }
  int shown[kMaxColumns];
  int shown_count = 0;
  for (int c = 0; c < column_count; c++) {
    if (columns[c].numeric && columns[c].any) shown[shown_count++] = c;
  }
  if (times < 2 || shown_count == 0) {
    problem = "the log has fewer than two rows of numbers: nothing to draw";
    return false;
  }
  // Rows that all have the same time would make x_of divide by zero.
  if (t_high <= t_low) t_high = t_low + 1;
  const int plot_width = kWidth - kLeft - kRight;
  const int height = kTop + shown_count * (kStrip + kGap) + kAxis;
  auto x_of = [&](double t) { return kLeft + (t - t_low) / (t_high - t_low) * plot_width; };

  svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(kWidth) + "\" height=\"" +
        std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(kWidth) + " " + std::to_string(height) +
        "\" font-family=\"sans-serif\" font-size=\"12\">\n<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
  static const char* const kColours[] = {"#1f5fa8", "#b2361e", "#2b7a2b", "#7a3d9a", "#a86a00", "#00707a"};
  for (int strip = 0; strip < shown_count; strip++) {
    const Column& col = columns[shown[strip]];
    int top = kTop + strip * (kStrip + kGap);
    double low = col.low, high = col.high;
    // A value that never changed gets a range of 2 around it, which avoids a division by zero and
    // puts its line mid-strip; the labels still show the real value.
    if (high <= low) {
      low -= 1;
      high += 1;
    }
    auto y_of = [&](double v) { return top + kStrip - (v - low) / (high - low) * kStrip; };
    svg += "<rect x=\"" + std::to_string(kLeft) + "\" y=\"" + std::to_string(top) + "\" width=\"" +
           std::to_string(plot_width) + "\" height=\"" + std::to_string(kStrip) +
           "\" fill=\"none\" stroke=\"#999\" stroke-width=\"0.5\"/>\n";
    svg += "<text x=\"8\" y=\"" + std::to_string(top + kStrip / 2 + 4) + "\" font-weight=\"bold\">" +
           Escaped(col.title) + "</text>\n";
    svg += "<text x=\"" + std::to_string(kLeft - 6) + "\" y=\"" + std::to_string(top + 10) + "\" text-anchor=\"end\">" +
           Label(col.high) + "</text>\n";
    svg += "<text x=\"" + std::to_string(kLeft - 6) + "\" y=\"" + std::to_string(top + kStrip) +
           "\" text-anchor=\"end\">" + Label(col.low) + "</text>\n";
    svg += "<polyline fill=\"none\" stroke=\"" + std::string(kColours[strip % 6]) + "\" stroke-width=\"1.2\" points=\"";
    Lines rows(csv);
    rows.Next(line);
    double last_x = 0, last_y = 0;
    long drawn = 0;
    while (rows.Next(line)) {
      double t = 0, v = 0;
      if (!Number(line[0], t) || shown[strip] + 1 >= line.count || !Number(line[shown[strip] + 1], v)) continue;
      // A point that adds nothing to the line at this size (an hour holds thousands) is left out.
      double x = x_of(t), y = y_of(v);
      // Measured from the last point drawn, not the last row, so a slow drift adds up until it
      // shows. At one row a second over an hour, about 0.197 a row, a flat line keeps every third
      // row.
      if (drawn > 0 && x - last_x < 0.5 && (y - last_y < 0.8 && last_y - y < 0.8)) continue;
      svg += At(x) + "," + At(y) + " ";
      last_x = x;
      last_y = y;
      drawn++;
    }
    svg += "\"/>\n";
  }
  int axis = kTop + shown_count * (kStrip + kGap);
  svg += "<line x1=\"" + std::to_string(kLeft) + "\" y1=\"" + std::to_string(axis) + "\" x2=\"" +
         std::to_string(kLeft + plot_width) + "\" y2=\"" + std::to_string(axis) + "\" stroke=\"black\"/>\n";
  double step = TimeStep(t_high - t_low);
  // Ticks fall on multiples of the step: from 7 with step 5 the start is 5, passed over below,
  // then 10. The 1e-9 keeps an end tick that rounding moved slightly.
  for (double t = static_cast<long>(t_low / step) * step; t <= t_high + 1e-9; t += step) {
    if (t < t_low - 1e-9) continue;
    std::string x = At(x_of(t));
    svg += "<line x1=\"" + x + "\" y1=\"" + std::to_string(axis) + "\" x2=\"" + x + "\" y2=\"" +
           std::to_string(axis + 5) + "\" stroke=\"black\"/>\n";
    svg += "<text x=\"" + x + "\" y=\"" + std::to_string(axis + 18) + "\" text-anchor=\"middle\">" + Label(t) +
           "</text>\n";
  }
  svg += "<text x=\"" + std::to_string(kLeft + plot_width / 2) + "\" y=\"" + std::to_string(axis + 34) +
         "\" text-anchor=\"middle\">time (s)</text>\n</svg>\n";
  return true;
}
