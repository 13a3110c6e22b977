// screen_picture: a screen dump (pc/screen_dump.h) as an SVG picture, in the colours of
// a VGA's palette, with the frames and blocks drawn as lines and rectangles so that
// they join as on the real screen whatever font the viewer has. With --lcd, the dump's
// display lines instead, as the 4x20 panel shows them.
//
//   screen_picture [--lcd] DUMP > picture.svg
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pc/cp437.h"

namespace {

// Turns the text of a screen dump into an SVG document on standard output. The arguments choose
// between the 80x25 screen and the small display; the dump is read and checked in full first, so a
// refused one leaves standard output empty. Both pictures then go cell by cell through DrawCell,
// which adds shapes or text to an Svg, and Document wraps what has gathered there. SVG paints
// later elements over earlier ones, so backgrounds must be added before the characters that stand
// on them.
constexpr int kCellW = 10, kCellH = 20;  // pixels of one character cell
constexpr int kFontSize = 16;

// Indexed by a colour digit of an attribute: the foreground can reach all 16 entries, the
// background only the first eight while blinking is on.
constexpr const char* kPalette[16] = {"#000000", "#0000AA", "#00AA00", "#00AAAA", "#AA0000", "#AA00AA",
                                      "#AA5500", "#AAAAAA", "#555555", "#5555FF", "#55FF55", "#55FFFF",
                                      "#FF5555", "#FF55FF", "#FFFF55", "#FFFFFF"};

// Lines of a box-drawing character towards up, right, down, left: 0 none, 1 single,
// 2 double. These are the ones code page 437 has.
struct BoxChar {
  // The key FindBox compares, as a Unicode character and not a code page 437 byte.
  char32_t c;
  uint8_t up, right, down, left;
};
// For example, ╒ is {0, 2, 1, 0}: a double arm to the right and a single one down. Where an entry
// has both left and right, or both up and down, the two weights are equal; DrawCell relies on that
// when it combines them with OR.
constexpr BoxChar kBoxChars[] = {
    {U'─', 0, 1, 0, 1}, {U'│', 1, 0, 1, 0}, {U'┌', 0, 1, 1, 0}, {U'┐', 0, 0, 1, 1}, {U'└', 1, 1, 0, 0},
    {U'┘', 1, 0, 0, 1}, {U'├', 1, 1, 1, 0}, {U'┤', 1, 0, 1, 1}, {U'┬', 0, 1, 1, 1}, {U'┴', 1, 1, 0, 1},
    {U'┼', 1, 1, 1, 1}, {U'═', 0, 2, 0, 2}, {U'║', 2, 0, 2, 0}, {U'╒', 0, 2, 1, 0}, {U'╓', 0, 1, 2, 0},
    {U'╔', 0, 2, 2, 0}, {U'╕', 0, 0, 1, 2}, {U'╖', 0, 0, 2, 1}, {U'╗', 0, 0, 2, 2}, {U'╘', 1, 2, 0, 0},
    {U'╙', 2, 1, 0, 0}, {U'╚', 2, 2, 0, 0}, {U'╛', 1, 0, 0, 2}, {U'╜', 2, 0, 0, 1}, {U'╝', 2, 0, 0, 2},
    {U'╞', 1, 2, 1, 0}, {U'╟', 2, 1, 2, 0}, {U'╠', 2, 2, 2, 0}, {U'╡', 1, 0, 1, 2}, {U'╢', 2, 0, 2, 1},
    {U'╣', 2, 0, 2, 2}, {U'╤', 0, 2, 1, 2}, {U'╥', 0, 1, 2, 1}, {U'╦', 0, 2, 2, 2}, {U'╧', 1, 2, 0, 2},
    {U'╨', 2, 1, 0, 1}, {U'╩', 2, 2, 0, 2}, {U'╪', 1, 2, 1, 2}, {U'╫', 2, 1, 2, 1}, {U'╬', 2, 2, 2, 2},
};

// The character as SVG text, escaped.
std::string Escaped(char32_t c) {
  // These three would otherwise be read as the start of an entity or as part of a tag.
  if (c == U'&') return "&amp;";
  if (c == U'<') return "&lt;";
  if (c == U'>') return "&gt;";
  if (c < 0x20) return " ";  // no control characters in XML; the dump has none anyway
  std::string text;
  pc::AppendUtf8(text, c);
  return text;
}

// Null means the character has no arms to draw, and DrawCell goes on to the blocks and then to
// text.
const BoxChar* FindBox(char32_t c) {
  for (const BoxChar& box : kBoxChars)
    if (box.c == c) return &box;
  return nullptr;
}

class Svg {
 public:
  void Rect(double x, double y, double w, double h, const char* fill, double opacity = 1) {
    // snprintf cuts what does not fit, which would leave a broken element, so longer attributes
    // need a larger buffer.
    char element[160];
    if (opacity < 1) {
      std::snprintf(element, sizeof element,
                    "<rect x=\"%g\" y=\"%g\" width=\"%g\" height=\"%g\" fill=\"%s\" fill-opacity=\"%g\"/>\n", x, y, w,
                    h, fill, opacity);
    } else {
      std::snprintf(element, sizeof element, "<rect x=\"%g\" y=\"%g\" width=\"%g\" height=\"%g\" fill=\"%s\"/>\n", x, y,
                    w, h, fill);
    }
    body_ += element;
  }
  // The stroke is 2 pixels wide and its square caps run 1 pixel past both ends. That fills the
  // corner where two strokes meet and closes the seam between neighbouring cells.
  void Line(double x1, double y1, double x2, double y2, const char* colour) {
    char element[160];
    std::snprintf(element, sizeof element,
                  "<path d=\"M%g %gL%g %g\" stroke=\"%s\" stroke-width=\"2\" stroke-linecap=\"square\"/>\n", x1, y1, x2,
                  y2, colour);
    body_ += element;
  }
  // Here y is the baseline, not the top of the cell. The text is added as it is, so it must have
  // been through Escaped; being joined outside the buffer, it has no length limit.
  void Text(double x, double y, const std::string& text, const char* colour) {
    char element[96];
    std::snprintf(element, sizeof element, "<text x=\"%g\" y=\"%g\" fill=\"%s\">", x, y, colour);
    body_ += element + text + "</text>\n";
  }
  std::string Document(int width, int height, const char* font_family) const {
    char head[400];
    std::snprintf(head, sizeof head,
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" viewBox=\"0 0 %d %d\">\n"
                  "<g font-family=\"%s\" font-size=\"%d\" xml:space=\"preserve\" shape-rendering=\"crispEdges\">\n",
                  width, height, width, height, font_family, kFontSize);
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n") + head + body_ + "</g>\n</svg>\n";
  }

 private:
  std::string body_;
};

// One cell's character at (x, y), drawn in `fg`: lines and blocks as shapes, the rest
// as text.
void DrawCell(Svg& svg, double x, double y, char32_t c, const char* fg) {
  // For a cell at (0, 0) the centre is (5, 10), and right and bottom are 10 and 20, the left and
  // top edges of the next cells.
  const double cx = x + kCellW / 2.0, cy = y + kCellH / 2.0, right = x + kCellW, bottom = y + kCellH;
  if (const BoxChar* box = FindBox(c)) {
    constexpr double kGap = 3;  // half the distance of a double line's two strokes
    // Where a double line turns, its two strokes turn as two nested corners, and a
    // single arm reaches the far stroke of a double one.
    bool turn =
        (box->up || box->down) && (box->left || box->right) && !(box->up && box->down) && !(box->left && box->right);
    // The OR gives the weight of whichever arm is there, since two opposite arms never differ: ╒
    // gives h = 2 and v = 1.
    uint8_t h = box->left | box->right, v = box->up | box->down;
    // A corner of two single lines needs none of this: its arms simply meet in the centre, further
    // down.
    if (turn && (h == 2 || v == 2)) {
      // The direction of each arm from the centre: 1 for right or down, -1 for left or up.
      double hx = box->right ? 1 : -1, vy = box->down ? 1 : -1;
      double h_end = box->right ? right : x, v_end = box->down ? bottom : y;
      if (h == 2 && v == 2) {
        // Side -1 is the outer corner and 1 the inner. For ╔ in a cell at (0, 0) they lie at (2,
        // 7) and (8, 13), and from each a stroke runs to the right edge and another to the bottom.
        for (double side : {-1.0, 1.0}) {
          double cornerx = cx + side * hx * kGap, cornery = cy + side * vy * kGap;
          svg.Line(h_end, cornery, cornerx, cornery, fg);
          svg.Line(cornerx, cornery, cornerx, v_end, fg);
        }
      } else if (h == 2) {
        // For ╒ the two horizontal strokes lie at y = 7 and 13, and the single vertical starts at
        // 7, the far one, so that it touches both.
        svg.Line(h_end, cy - kGap, cx, cy - kGap, fg);
        svg.Line(h_end, cy + kGap, cx, cy + kGap, fg);
        svg.Line(cx, cy - vy * kGap, cx, v_end, fg);
      } else {
        // The same turned round: for ╓ the verticals lie at x = 2 and 8, and the single horizontal
        // runs in from the right edge as far as 2.
        svg.Line(cx - kGap, cy, cx - kGap, v_end, fg);
        svg.Line(cx + kGap, cy, cx + kGap, v_end, fg);
        svg.Line(h_end, cy, cx - hx * kGap, cy, fg);
      }
      return;
    }
    // Weight 0 draws nothing. The two strokes of a double arm are moved apart across its
    // direction: sideways for a vertical one, up and down for a horizontal one.
    auto arm = [&](uint8_t weight, double x1, double y1, double x2, double y2, bool vertical) {
      if (weight == 1) svg.Line(x1, y1, x2, y2, fg);
      if (weight == 2) {
        double dx = vertical ? kGap : 0, dy = vertical ? 0 : kGap;
        svg.Line(x1 - dx, y1 - dy, x2 - dx, y2 - dy, fg);
        svg.Line(x1 + dx, y1 + dy, x2 + dx, y2 + dy, fg);
      }
    };
    // Each arm runs between the cell's edge and its centre, so the two halves of a straight line
    // join there.
    arm(box->up, cx, y, cx, cy, true);
    arm(box->down, cx, cy, cx, bottom, true);
    arm(box->left, x, cy, cx, cy, false);
    arm(box->right, cx, cy, right, cy, false);
    return;
  }
  switch (c) {
    case U'█': svg.Rect(x, y, kCellW, kCellH, fg); return;
    case U'▀': svg.Rect(x, y, kCellW, kCellH / 2.0, fg); return;
    case U'▄': svg.Rect(x, cy, kCellW, kCellH / 2.0, fg); return;
    case U'▌': svg.Rect(x, y, kCellW / 2.0, kCellH, fg); return;
    case U'▐': svg.Rect(cx, y, kCellW / 2.0, kCellH, fg); return;
    // The shades are one see-through rectangle each, not dots: the background already drawn shows
    // through by the rest.
    case U'░': svg.Rect(x, y, kCellW, kCellH, fg, 0.25); return;
    case U'▒': svg.Rect(x, y, kCellW, kCellH, fg, 0.5); return;
    case U'▓': svg.Rect(x, y, kCellW, kCellH, fg, 0.75); return;
    case U' ': return;
    // The baseline is 15 pixels below the top of the 20-pixel cell.
    default: svg.Text(x, y + kCellH * 0.75, Escaped(c), fg);
  }
}

// Cell (row, col) is rows[row][col], with its background digit at attributes[row][2 * col] and its
// foreground digit right after it.
struct Dump {
  std::vector<std::u32string> rows;      // 25 of 80
  std::vector<std::string> attributes;   // 25 of 160 hex digits
  std::string status;                    // the cursor line
  std::vector<std::u32string> lcd_rows;  // the first display's four lines, if any
};

// On false, *error holds the message and *d may be partly filled, so it must not be drawn.
bool ReadDump(const std::string& file, Dump* d, std::string* error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    *error = file + ": cannot read the file";
    return false;
  }
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  if (lines.size() < 52 || !lines[25].empty()) {
    *error = file + ": not a screen dump (25 rows, an empty line, 25 rows of attributes, the cursor)";
    return false;
  }
  for (int i = 0; i < 25; i++) {
    std::u32string row;
    // A row that does not decode is made empty, so the length check below refuses it. Decoding
    // comes first because the length must count characters, not UTF-8 bytes.
    if (!pc::DecodeUtf8(lines[static_cast<size_t>(i)], &row)) row.clear();
    d->rows.push_back(row);
    d->attributes.push_back(lines[static_cast<size_t>(26 + i)]);
    if (d->rows.back().size() != 80 || d->attributes.back().size() != 160) {
      *error = file + ":" + std::to_string(i + 1) + ": a row is not 80 cells";
      return false;
    }
  }
  d->status = lines[51];
  for (size_t i = 52; i + 4 < lines.size(); i++) {
    if (!lines[i].starts_with("lcd ")) continue;
    for (size_t k = 1; k <= 4; k++) {
      std::u32string row;
      // An undecodable row stays in as an empty one, so that the rows after it keep their places.
      if (!pc::DecodeUtf8(lines[i + k], &row)) row.clear();
      d->lcd_rows.push_back(row);
    }
    break;
  }
  return true;
}

// Setting bit 0x20 makes a letter lower case, so 'B' and 'b' both give 11.
int HexValue(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

std::string ScreenSvg(const Dump& d) {
  bool blink = d.status.find("blink on") != std::string::npos;
  Svg svg;
  // Backgrounds in runs of one colour: a row is a few rectangles, not 80.
  for (int row = 0; row < 25; row++) {
    const std::string& a = d.attributes[static_cast<size_t>(row)];
    // With blinking on, the top bit of an attribute means blink and not a bright background: 0x97
    // has background 9 with blinking off and 1 with it on. The blinking itself is not drawn.
    auto background = [&](int col) { return HexValue(a[static_cast<size_t>(col * 2)]) & (blink ? 0x07 : 0x0F); };
    for (int col = 0; col < 80;) {
      int bg = background(col), end = col + 1;
      while (end < 80 && background(end) == bg) end++;
      // Black runs are left out, as the black rectangle put in at the end already shows there.
      if (bg != 0) svg.Rect(col * kCellW, row * kCellH, (end - col) * kCellW, kCellH, kPalette[bg]);
      col = end;
    }
  }
  // A second pass, after the last background: line caps reach a pixel into the next cell, whose
  // background would otherwise cover them.
  for (int row = 0; row < 25; row++) {
    for (int col = 0; col < 80; col++) {
      const std::string& a = d.attributes[static_cast<size_t>(row)];
      int fg = HexValue(a[static_cast<size_t>(col * 2 + 1)]);
      DrawCell(svg, col * kCellW, row * kCellH, d.rows[static_cast<size_t>(row)][static_cast<size_t>(col)],
               kPalette[fg]);
    }
  }
  std::string doc = svg.Document(80 * kCellW, 25 * kCellH, "DejaVu Sans Mono, monospace");
  // The black screen behind it all.
  size_t g = doc.find("<g ");
  // The first "<g " is the group that Document opens, so the rectangle lands ahead of the whole
  // body and is painted beneath it.
  return doc.insert(g, "<rect width=\"100%\" height=\"100%\" fill=\"#000000\"/>\n");
}

// The panel: a yellow-green display with dark characters in a dark bezel, as the
// display's backlit model looks.
std::string LcdSvg(const Dump& d) {
  constexpr int kBezel = 16;
  constexpr const char* kGlass = "#9DB82E";
  constexpr const char* kInk = "#1E2A08";
  Svg svg;
  // This makes 232 by 112 pixels: 200 by 80 of characters and 16 around them.
  int width = 20 * kCellW + 2 * kBezel, height = 4 * kCellH + 2 * kBezel;
  svg.Rect(0, 0, width, height, "#202020");
  // The glass reaches 6 pixels beyond the characters, which leaves 10 of bezel in view.
  svg.Rect(kBezel - 6, kBezel - 6, 20 * kCellW + 12, 4 * kCellH + 12, kGlass);
  for (size_t row = 0; row < d.lcd_rows.size(); row++) {
    // A short row leaves bare glass at its end, and a long one is cut at 20 characters.
    for (size_t col = 0; col < d.lcd_rows[row].size() && col < 20; col++) {
      DrawCell(svg, kBezel + static_cast<int>(col) * kCellW, kBezel + static_cast<int>(row) * kCellH,
               d.lcd_rows[row][col], kInk);
    }
  }
  return svg.Document(width, height, "DejaVu Sans Mono, monospace");
}

}  // namespace

// Exits with 2 for wrong arguments, 1 when the dump cannot be used or the output fails, and 0
// otherwise.
int main(int argc, char** argv) {
  bool lcd = false;
  std::string file;
  for (int i = 1; i < argc; i++) {
    std::string a = argv[i];
    if (a == "--lcd") {
      lcd = true;
    } else if (file.empty() && !a.starts_with("-")) {
      file = a;
    } else {
      // A second file name or an unknown option empties the name, so that the check below prints
      // the usage.
      file.clear();
      break;
    }
  }
  if (file.empty()) {
    std::fputs("usage: screen_picture [--lcd] DUMP > picture.svg\n", stderr);
    return 2;
  }
  Dump dump;
  std::string error;
  if (!ReadDump(file, &dump, &error)) {
    std::fprintf(stderr, "screen_picture: %s\n", error.c_str());
    return 1;
  }
  if (lcd && dump.lcd_rows.empty()) {
    std::fprintf(stderr, "screen_picture: %s: no display lines in the dump\n", file.c_str());
    return 1;
  }
  std::string svg = lcd ? LcdSvg(dump) : ScreenSvg(dump);
  std::fwrite(svg.data(), 1, svg.size(), stdout);
  // Output is buffered, so a full disk may show only at the flush; its result therefore decides
  // the exit code.
  return std::fflush(stdout) == 0 ? 0 : 1;
}
