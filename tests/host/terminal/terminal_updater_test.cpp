// The screen's own updates, over a description whose sequences are easy to read
// ("<row;column>" for an address, "{f4}" for a foreground): what an update sends, and
// that a terminal which does what the sequences say ends up showing every frame.
#include "host/terminal/terminal_updater.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using host::TermCell;
using host::TerminalUpdater;
using host::TermLook;
using host::TermSequences;

TermSequences Readable(bool scroll = true) {
  TermSequences seq;
  seq.cup = "<%p1%d;%p2%d>";
  seq.sgr0 = "{0}";
  seq.op = "{op}";
  seq.setaf = "{f%p1%d}";
  seq.setab = "{b%p1%d}";
  seq.bold = "{B}";
  seq.smul = "{U}";
  seq.rev = "{R}";
  seq.el = "{el}";
  seq.ech = "{ech%p1%d}";
  if (scroll) {
    seq.csr = "{csr%p1%d,%p2%d}";
    seq.ind = "{ind}";
    seq.ri = "{ri}";
  }
  seq.bce = true;
  seq.colours = 16;
  return seq;
}

// A terminal that does what the readable sequences say, erasing in the present colours.
class ReadableTerminal {
 public:
  ReadableTerminal(int rows, int columns)
      : rows_(rows), columns_(columns), cells_(static_cast<size_t>(rows * columns)), bottom_(rows - 1) {}

  void Take(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size();) {
      const char c = bytes[i];
      if (c == '<' || c == '{') {
        const size_t end = bytes.find(c == '<' ? '>' : '}', i);
        ASSERT_NE(end, std::string::npos) << bytes;
        Sequence(c, bytes.substr(i + 1, end - i - 1));
        i = end + 1;
      } else {
        ASSERT_TRUE(row_ >= 0 && row_ < rows_ && column_ >= 0 && column_ < columns_) << bytes;
        At(row_, column_++) = {static_cast<char32_t>(c), look_};
        i++;
      }
    }
  }
  TermCell& At(int row, int column) { return cells_[static_cast<size_t>(row * columns_ + column)]; }

 private:
  void Sequence(char kind, const std::string& text) {
    if (kind == '<') {
      std::sscanf(text.c_str(), "%d;%d", &row_, &column_);
    } else if (text == "0") {
      look_ = TermLook{};
    } else if (text == "op") {
      look_.fg = look_.bg = -1;
    } else if (text[0] == 'f' || text[0] == 'b') {
      (text[0] == 'f' ? look_.fg : look_.bg) = std::stoi(text.substr(1));
    } else if (text == "B" || text == "U" || text == "R") {
      (text == "B" ? look_.bold : text == "U" ? look_.underline : look_.reverse) = true;
    } else if (text == "el" || text.rfind("ech", 0) == 0) {
      const int end = text == "el" ? columns_ : std::min(columns_, column_ + std::stoi(text.substr(3)));
      for (int x = column_; x < end; x++) At(row_, x) = Blank();
    } else if (text.rfind("csr", 0) == 0) {
      std::sscanf(text.c_str(), "csr%d,%d", &top_, &bottom_);
      row_ = column_ = 0;
    } else if (text == "ind" || text == "ri") {
      const bool up = text == "ind";
      if (row_ != (up ? bottom_ : top_)) {
        row_ += up ? 1 : -1;
        return;
      }
      for (int y = up ? top_ : bottom_; up ? y < bottom_ : y > top_; y += up ? 1 : -1) {
        for (int x = 0; x < columns_; x++) At(y, x) = At(y + (up ? 1 : -1), x);
      }
      for (int x = 0; x < columns_; x++) At(up ? bottom_ : top_, x) = Blank();
    } else {
      FAIL() << "no such sequence: " << text;
    }
  }
  TermCell Blank() const { return {' ', TermLook{-1, look_.bg}}; }

  int rows_, columns_;
  std::vector<TermCell> cells_;
  TermLook look_;
  int row_ = -1, column_ = -1, top_ = 0, bottom_;
};

// Blanks show only their background.
bool LookAlike(const TermCell& one, const TermCell& other) {
  if (one.ch != other.ch) return false;
  if (one.ch == ' ' && !one.look.underline && !other.look.underline && !one.look.reverse && !other.look.reverse)
    return one.look.bg == other.look.bg;
  return one.look == other.look;
}

TermCell Cell(char ch, int fg = -1, int bg = -1, bool bold = false) {
  return {static_cast<char32_t>(ch), {fg, bg, bold}};
}

// A frame: its rows as text, each row in one look but for a bar of `bar` (a row).
struct Frame {
  const char* what;
  std::vector<std::string> rows;
  int bar;  // the row shown in the bar's colours, -1 none
};

TEST(TerminalUpdater, ATerminalThatFollowsShowsEveryFrame) {
  constexpr int kRows = 8, kColumns = 20;
  const Frame frames[] = {
      {"a menu on blue", {"  Menu", "  Read", "  Clear", "  Quit", "", "", "", ""}, 1},
      {"the bar moves", {"  Menu", "  Read", "  Clear", "  Quit", "", "", "", ""}, 2},
      {"and back", {"  Menu", "  Read", "  Clear", "  Quit", "", "", "", ""}, 1},
      {"a list", {"P0100", "P0101", "P0102", "P0103", "P0104", "P0105", "P0106", ""}, 6},
      {"scrolled by one", {"P0101", "P0102", "P0103", "P0104", "P0105", "P0106", "P0107", ""}, 6},
      {"scrolled back by two", {"P0100", "P0100", "P0101", "P0102", "P0103", "P0104", "P0105", ""}, 0},
      {"mixed rows", {"C1234", "B0020", "U0100", "P0420", "P1745", "C0035", "B2799", ""}, 6},
      {"moved up", {"B0020", "U0100", "P0420", "P1745", "C0035", "B2799", "P0171", ""}, 6},
      {"and down", {"C1234", "B0020", "U0100", "P0420", "P1745", "C0035", "B2799", ""}, 0},
      {"rows emptied to their end", {"C1234", "", "", "P0420", "", "", "B2799", ""}, -1},
      {"a long text", {"The quick brown fox", "jumps over the lazy", "dog", "", "", "", "", ""}, 2},
  };
  for (bool scroll : {true, false}) {
    TerminalUpdater updater(Readable(scroll));
    updater.Reset(kRows, kColumns);
    ReadableTerminal terminal(kRows, kColumns);
    std::vector<TermCell> shown(kRows * kColumns);
    for (const Frame& frame : frames) {
      std::vector<TermCell> want;
      for (int y = 0; y < kRows; y++) {
        for (int x = 0; x < kColumns; x++) {
          const std::string& text = frame.rows[static_cast<size_t>(y)];
          const char ch = x < static_cast<int>(text.size()) ? text[static_cast<size_t>(x)] : ' ';
          want.push_back(y == frame.bar ? Cell(ch, 15, 8, true) : Cell(ch, 7, 4));
        }
      }
      // The last cell of all is left alone: only ncurses may write it.
      want.back() = shown.back();
      for (int i = 0; i < kRows * kColumns; i++) {
        if (!LookAlike(want[static_cast<size_t>(i)], shown[static_cast<size_t>(i)]))
          updater.Put(i / kColumns, i % kColumns, want[static_cast<size_t>(i)]);
      }
      std::string bytes;
      int top = 0, bottom = -1;
      ASSERT_TRUE(updater.Update(kRows, kColumns, true, 3, 4, &bytes, &top, &bottom)) << frame.what;
      terminal.Take(bytes);
      for (int i = 0; i < kRows * kColumns - 1; i++) {
        const TermCell& got = terminal.At(i / kColumns, i % kColumns);
        ASSERT_TRUE(LookAlike(got, want[static_cast<size_t>(i)]))
            << frame.what << (scroll ? "" : ", no scroll") << ": cell " << i / kColumns << "," << i % kColumns
            << " shows '" << static_cast<char>(got.ch) << "' " << got.look.fg << "/" << got.look.bg << " after "
            << bytes;
        EXPECT_TRUE(LookAlike(updater.Shown(i / kColumns, i % kColumns), want[static_cast<size_t>(i)])) << frame.what;
      }
      shown = want;
    }
  }
}

TEST(TerminalUpdater, SendsOnlyWhatDiffers) {
  TerminalUpdater updater(Readable());
  updater.Reset(5, 10);
  std::string bytes;
  int top = 0, bottom = -1;
  const auto update = [&](std::vector<std::pair<int, TermCell>> cells, bool cursor = false) {
    for (const auto& [at, cell] : cells) updater.Put(at / 10, at % 10, cell);
    EXPECT_TRUE(updater.Update(5, 10, cursor, 4, 0, &bytes, &top, &bottom));
    return bytes;
  };
  // From a state not known, the modes and colours are set once for the run.
  EXPECT_EQ(update({{12, Cell('A', 1)}, {13, Cell('B', 1)}}), "<1;2>{0}{op}{f1}AB");
  EXPECT_EQ(top, 1);
  EXPECT_EQ(bottom, 1);
  EXPECT_EQ(update({{12, Cell('A', 1)}, {13, Cell('B', 1)}}), "");  // as shown already
  EXPECT_EQ(update({{14, Cell('C', 1)}}), "C");                     // the cursor is there
  // Two cells on, the blank passed over is written again where it shows in the present look.
  EXPECT_EQ(update({{20, Cell('X')}}), "<2;0>{op}X");
  EXPECT_EQ(update({{22, Cell('Y')}}), " Y");
  // A row that ends in blanks is cleared to its end.
  EXPECT_EQ(update({{12, Cell(' ')}, {13, Cell(' ')}, {14, Cell(' ')}}), "<1;2>{el}");
  // Bold goes on by its own sequence; off, only with all the modes.
  EXPECT_EQ(update({{30, Cell('b', -1, -1, true)}}), "<3;0>{B}b");
  EXPECT_EQ(update({{31, Cell('n')}}), "{0}{op}n");
  // A visible cursor is taken where it is asked for.
  EXPECT_EQ(update({}, true), "<4;0>");
}

TEST(TerminalUpdater, LeavesToNcursesWhatItCannotSend) {
  TermSequences no_blink = Readable();
  TerminalUpdater updater(no_blink);
  updater.Reset(5, 10);
  std::string bytes = "stale";
  int top = 0, bottom = -1;
  struct Case {
    const char* what;
    int row, column;
    TermCell cell;
    int rows;  // the terminal's size now
  } cases[] = {
      {"the last cell of all may scroll the terminal", 4, 9, Cell('Z'), 5},
      {"a look the description has no sequence for", 1, 1, {'Q', {-1, -1, false, true}}, 5},
      {"a control character", 1, 1, {0x1B, {}}, 5},
      {"a character two cells wide", 1, 1, {U'\u6F22', {}}, 5},
      {"a terminal resized since", 1, 1, Cell('R'), 6},
  };
  for (const Case& c : cases) {
    updater.Put(c.row, c.column, c.cell);
    EXPECT_FALSE(updater.Update(c.rows, 10, false, 0, 0, &bytes, &top, &bottom)) << c.what;
    EXPECT_EQ(bytes, "") << c.what;
    // ncurses sent it: the cell is known to show, and the attributes are its defaults.
    updater.TookCurses(5, 10, 2, 3);
    EXPECT_TRUE(LookAlike(updater.Shown(c.row, c.column), c.cell)) << c.what;
    EXPECT_EQ(updater.HandBack(2, 3), "") << c.what;
  }
  // A description without an address or a reset gets no updates of its own.
  TerminalUpdater bare(TermSequences{});
  bare.Reset(5, 10);
  bare.Put(0, 0, Cell('a'));
  EXPECT_FALSE(bare.Update(5, 10, false, 0, 0, &bytes, &top, &bottom));
}

TEST(TerminalUpdater, HandsBackTheDefaultsAndTheCursor) {
  TerminalUpdater updater(Readable());
  updater.Reset(5, 10);
  std::string bytes;
  int top = 0, bottom = -1;
  updater.Put(0, 0, Cell('a', 2, 4));
  ASSERT_TRUE(updater.Update(5, 10, false, 0, 0, &bytes, &top, &bottom));
  EXPECT_EQ(updater.HandBack(3, 1), "{0}{op}<3;1>");
  EXPECT_EQ(updater.HandBack(3, 1), "");
  // Stopped and continued: what the terminal is in is no longer known.
  updater.Forget();
  EXPECT_EQ(updater.HandBack(3, 1), "{0}{op}<3;1>");
}

TEST(TerminalUpdater, AScrollWhenItIsCheaper) {
  constexpr int kRows = 8, kColumns = 20;
  // Rows that differ in every character from the next, moved up by one.
  const char* const kWords[] = {"alpha bravo", "charlie delta", "echo foxtrot", "golf hotel",  "india juliett",
                                "kilo lima",   "mike november", "oscar papa",   "quebec romeo"};
  const auto lines = [&](int first) {
    std::vector<std::string> rows;
    for (int y = 0; y < 7; y++) rows.push_back(kWords[first + y]);
    return rows;
  };
  size_t sent[2] = {};
  for (bool scroll : {true, false}) {
    TerminalUpdater updater(Readable(scroll));
    updater.Reset(kRows, kColumns);
    std::string bytes;
    int top = 0, bottom = -1;
    for (int first : {0, 1}) {
      const std::vector<std::string> rows = lines(first);
      for (int y = 0; y < 7; y++) {
        for (int x = 0; x < static_cast<int>(rows[static_cast<size_t>(y)].size()); x++)
          updater.Put(y, x, Cell(rows[static_cast<size_t>(y)][static_cast<size_t>(x)], 7, 4));
      }
      ASSERT_TRUE(updater.Update(kRows, kColumns, false, 0, 0, &bytes, &top, &bottom));
    }
    sent[scroll ? 0 : 1] = bytes.size();
    EXPECT_EQ(bytes.find("{ind}") != std::string::npos, scroll) << bytes;
  }
  EXPECT_LT(sent[0], sent[1]);
}

}  // namespace
