#include "host/terminal/terminal_updater.h"

#include <curses.h>
#include <termios.h>
#include <wchar.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>

#include "pc/cp437.h"

namespace host {

namespace {

// term.h would bring its capability macros (lines, columns) into this file.
extern "C" int tputs(const char*, int, int (*)(int));  // NOLINT: ncurses' own name

std::string* g_sequence = nullptr;
int AppendByte(int c) {
  g_sequence->push_back(static_cast<char>(c));
  return c;
}

// The bytes tputs sends for `sequence`, its padding resolved.
std::string Padded(const char* sequence) {
  std::string bytes;
  if (sequence == nullptr) return bytes;
  g_sequence = &bytes;
  tputs(sequence, 1, AppendByte);
  g_sequence = nullptr;
  return bytes;
}

std::string Capability(const char* name) {
  const char* sequence = tigetstr(name);
  if (sequence == nullptr || sequence == reinterpret_cast<const char*>(-1)) return {};
  return sequence;
}

std::string Parameters(const std::string& capability, int first, int second = 0) {
  if (capability.empty()) return {};
  return Padded(tiparm(capability.c_str(), first, second));
}

}  // namespace

TermSequences ReadTermSequences(int colours, int out_fd) {
  TermSequences seq;
  seq.colours = colours;
  struct Named {
    const char* name;
    std::string TermSequences::*field;
  };
  // Those with parameters are expanded at each use; the others once, their padding resolved.
  static const Named kWithParameters[] = {
      {"cup", &TermSequences::cup},     {"csr", &TermSequences::csr}, {"ech", &TermSequences::ech},
      {"vpa", &TermSequences::vpa},     {"hpa", &TermSequences::hpa}, {"setaf", &TermSequences::setaf},
      {"setab", &TermSequences::setab}, {"cud", &TermSequences::cud}, {"cuu", &TermSequences::cuu},
      {"cuf", &TermSequences::cuf},     {"cub", &TermSequences::cub}};
  static const Named kPlain[] = {
      {"ind", &TermSequences::ind},     {"ri", &TermSequences::ri},     {"sgr0", &TermSequences::sgr0},
      {"el", &TermSequences::el},       {"op", &TermSequences::op},     {"bold", &TermSequences::bold},
      {"blink", &TermSequences::blink}, {"smul", &TermSequences::smul}, {"rev", &TermSequences::rev},
      {"cuu1", &TermSequences::cuu1},   {"cuf1", &TermSequences::cuf1}, {"cub1", &TermSequences::cub1},
      {"cud1", &TermSequences::cud1}};
  for (const Named& named : kWithParameters) seq.*named.field = Capability(named.name);
  for (const Named& named : kPlain) seq.*named.field = Padded(Capability(named.name).c_str());
  seq.bce = tigetflag("bce") > 0;
  // A line feed that the terminal driver turns into a new line would move to the
  // row's start too.
  termios modes{};
  if (seq.cud1 == "\n" && (::tcgetattr(out_fd, &modes) != 0 || ((modes.c_oflag & OPOST) && (modes.c_oflag & ONLCR))))
    seq.cud1.clear();
  return seq;
}

// The bytes of one update as they would go out, beside the state and the cells the
// terminal would then be in; several are built and the shortest is sent.
class TerminalUpdater::Out {
 public:
  Out(const TerminalUpdater& up, const std::vector<TermCell>& shown, const State& state)
      : cells(shown), state(state), up_(up) {}

  // Two cells look alike on the terminal: blanks only show their background.
  static bool Alike(const TermCell& one, const TermCell& other) {
    if (one.ch != other.ch) return false;
    if (one.look == other.look) return true;
    if (one.ch != ' ' || one.look.underline || other.look.underline) return false;
    return (one.look.reverse ? one.look.fg : one.look.bg) == (other.look.reverse ? other.look.fg : other.look.bg) &&
           one.look.reverse == other.look.reverse;
  }

  void SetLook(const TermLook& want) {
    TermLook& now = state.look;
    if (!state.modes_known || (now.bold && !want.bold) || (now.blink && !want.blink) ||
        (now.underline && !want.underline) || (now.reverse && !want.reverse)) {
      // Modes go off only all together, and the colours may go with them.
      bytes += up_.seq_.sgr0;
      now = TermLook{};
      state.modes_known = true;
      state.colours_known = up_.seq_.colours == 0;
    }
    if (want.bold && !now.bold) bytes += up_.seq_.bold;
    if (want.blink && !now.blink) bytes += up_.seq_.blink;
    if (want.underline && !now.underline) bytes += up_.seq_.smul;
    if (want.reverse && !now.reverse) bytes += up_.seq_.rev;
    now.bold = want.bold;
    now.blink = want.blink;
    now.underline = want.underline;
    now.reverse = want.reverse;
    if (up_.seq_.colours == 0) return;
    const bool known = state.colours_known;
    if ((want.fg < 0 && (!known || now.fg >= 0)) || (want.bg < 0 && (!known || now.bg >= 0))) {
      bytes += up_.seq_.op;
      now.fg = now.bg = -1;
      state.colours_known = true;
    }
    if (want.fg >= 0 && (!state.colours_known || now.fg != want.fg)) bytes += Parameters(up_.seq_.setaf, want.fg);
    if (want.bg >= 0 && (!state.colours_known || now.bg != want.bg)) bytes += Parameters(up_.seq_.setab, want.bg);
    now.fg = want.fg;
    now.bg = want.bg;
    state.colours_known = true;
  }

  // A short way forward on the row writes the cells passed over again, when they
  // show in the present look; otherwise the cursor is addressed.
  void Move(int row, int column) {
    if (state.row == row && state.column == column) return;
    const int cols = up_.columns_;
    if (state.row == row && state.column >= 0 && column > state.column && column - state.column <= 3 &&
        state.modes_known && state.colours_known) {
      std::string over;
      bool same = true;
      for (int x = state.column; x < column && same; x++) {
        const TermCell& cell = cells[static_cast<size_t>(row * cols + x)];
        same = cell.look == state.look && cell.ch < 0x80 && cell.ch >= 0x20;
        over += static_cast<char>(cell.ch);
      }
      if (same) {
        bytes += over;
        state.column = column;
        return;
      }
    }
    // Along the column or the row a shorter sequence may do, and a few rows or columns
    // away a step from where the cursor is (the next row's cell under the last written).
    std::string move = Parameters(up_.seq_.cup, row, column);
    const auto shorter = [&](std::string other) {
      if (!other.empty() && other.size() < move.size()) move = std::move(other);
    };
    if (state.row >= 0 && state.column == column) shorter(Parameters(up_.seq_.vpa, row));
    if (state.row == row && state.column >= 0) shorter(Parameters(up_.seq_.hpa, column));
    if (state.row >= 0 && state.column >= 0) {
      const int down = row - state.row, right = column - state.column;
      const std::string vertical =
          down >= 0 ? Steps(up_.seq_.cud1, up_.seq_.cud, down) : Steps(up_.seq_.cuu1, up_.seq_.cuu, -down);
      const std::string horizontal =
          right >= 0 ? Steps(up_.seq_.cuf1, up_.seq_.cuf, right) : Steps(up_.seq_.cub1, up_.seq_.cub, -right);
      const bool can_down = down == 0 || !vertical.empty(), can_across = right == 0 || !horizontal.empty();
      if (can_down && can_across) shorter(vertical + horizontal);
      if (can_down && down != 0) shorter(vertical + Parameters(up_.seq_.hpa, column));
    }
    bytes += move;
    state.row = row;
    state.column = column;
  }

  // `count` steps by `one` or by the sequence that takes a count, the shorter; empty when
  // the description has neither.
  static std::string Steps(const std::string& one, const std::string& many, int count) {
    if (count == 0) return {};
    std::string each;
    if (!one.empty() && count <= 4)
      for (int k = 0; k < count; k++) each += one;
    std::string counted = Parameters(many, count);
    if (each.empty() || (!counted.empty() && counted.size() < each.size())) return counted;
    return each;
  }

  // False when the cell is one only ncurses may write.
  bool Write(int row, int column, const TermCell& cell) {
    if (!up_.Writable(row, column, cell.ch)) return false;
    Move(row, column);
    SetLook(cell.look);
    pc::AppendUtf8(bytes, cell.ch);
    cells[static_cast<size_t>(row * up_.columns_ + column)] = cell;
    // After the last column the terminal's cursor may wait there or wrap.
    if (column + 1 < up_.columns_) {
      state.column = column + 1;
    } else {
      state.row = state.column = -1;
    }
    return true;
  }

  // The cells of `row` that differ from `want`; a row that ends in blanks of one
  // colour is cleared to its end, where clearing takes that colour.
  bool PaintRow(int row, const std::vector<TermCell>& want) {
    const int cols = up_.columns_;
    const auto at = [&](int x) { return static_cast<size_t>(row * cols + x); };
    for (int x = 0; x < cols; x++) {
      if (Alike(cells[at(x)], want[at(x)])) {
        cells[at(x)] = want[at(x)];
        continue;
      }
      const TermCell& blank = want[at(x)];
      bool clear = !up_.seq_.el.empty() && blank.ch == ' ' && !blank.look.underline && !blank.look.reverse &&
                   (up_.seq_.bce || blank.look.bg < 0);
      for (int k = x + 1; k < cols && clear; k++) clear = Alike(want[at(k)], blank);
      if (clear) {
        Move(row, x);
        SetLook(blank.look);
        bytes += up_.seq_.el;
        std::copy(want.begin() + static_cast<std::ptrdiff_t>(at(x)),
                  want.begin() + static_cast<std::ptrdiff_t>(at(cols - 1)) + 1,
                  cells.begin() + static_cast<std::ptrdiff_t>(at(x)));
        return true;
      }
      // A long run of such blanks inside the row is erased, and the cursor moved past.
      int run = 1;
      while (x + run < cols && Alike(want[at(x + run)], blank)) run++;
      if (run >= 12 && !up_.seq_.ech.empty() && blank.ch == ' ' && !blank.look.underline && !blank.look.reverse &&
          (up_.seq_.bce || blank.look.bg < 0)) {
        Move(row, x);
        SetLook(blank.look);
        bytes += Parameters(up_.seq_.ech, run);
        std::copy(want.begin() + static_cast<std::ptrdiff_t>(at(x)),
                  want.begin() + static_cast<std::ptrdiff_t>(at(x + run)),
                  cells.begin() + static_cast<std::ptrdiff_t>(at(x)));
        x += run - 1;
        continue;
      }
      if (!Write(row, x, want[at(x)])) return false;
    }
    return true;
  }

  // Rows `top` to `bottom` move up by `n` (down when negative) on the terminal; the rows
  // they leave come in blank in `blank`.
  bool Scroll(int top, int bottom, int n, const TermLook& blank) {
    const int cols = up_.columns_;
    const std::string& step = n > 0 ? up_.seq_.ind : up_.seq_.ri;
    if (up_.seq_.csr.empty() || step.empty()) return false;
    SetLook(blank);
    bytes += Parameters(up_.seq_.csr, top, bottom);
    bytes += Parameters(up_.seq_.cup, n > 0 ? bottom : top, 0);
    for (int k = 0; k < std::abs(n); k++) bytes += step;
    bytes += Parameters(up_.seq_.csr, 0, up_.rows_ - 1);
    state.row = state.column = -1;
    TermCell blank_cell;
    blank_cell.look = blank;
    auto row_at = [&](int y) { return cells.begin() + y * cols; };
    if (n > 0) {
      for (int y = top; y <= bottom; y++) {
        if (y + n <= bottom) {
          std::copy(row_at(y + n), row_at(y + n) + cols, row_at(y));
        } else {
          std::fill(row_at(y), row_at(y) + cols, blank_cell);
        }
      }
    } else {
      for (int y = bottom; y >= top; y--) {
        if (y + n >= top) {
          std::copy(row_at(y + n), row_at(y + n) + cols, row_at(y));
        } else {
          std::fill(row_at(y), row_at(y) + cols, blank_cell);
        }
      }
    }
    return true;
  }

  std::string bytes;
  std::vector<TermCell> cells;
  State state;

 private:
  const TerminalUpdater& up_;
};

TerminalUpdater::TerminalUpdater(TermSequences sequences) : seq_(std::move(sequences)) {
  own_ = !seq_.cup.empty() && !seq_.sgr0.empty() &&
         (seq_.colours == 0 || (!seq_.setaf.empty() && !seq_.setab.empty() && !seq_.op.empty()));
}

void TerminalUpdater::Reset(int rows, int columns) {
  rows_ = rows;
  columns_ = columns;
  shadow_.assign(static_cast<size_t>(rows * columns), TermCell{});
  changes_.clear();
}

void TerminalUpdater::Forget() { state_ = State{}; }

void TerminalUpdater::Put(int row, int column, const TermCell& cell) { changes_.push_back({row, column, cell}); }

const TermCell& TerminalUpdater::Shown(int row, int column) const {
  return shadow_[static_cast<size_t>(row * columns_ + column)];
}

bool TerminalUpdater::Writable(int row, int column, char32_t ch) const {
  if (row < 0 || column < 0 || row >= rows_ || column >= columns_) return false;
  // The last cell of all may scroll the terminal; a character of another width would
  // move the cells after it.
  if (row == rows_ - 1 && column == columns_ - 1) return false;
  if (ch < 0x20 || (ch >= 0x7F && ch < 0xA0)) return false;
  return ch < 0x7F || wcwidth(static_cast<wchar_t>(ch)) == 1;
}

bool TerminalUpdater::Showable(const TermLook& look) const {
  return (!look.bold || !seq_.bold.empty()) && (!look.blink || !seq_.blink.empty()) &&
         (!look.underline || !seq_.smul.empty()) && (!look.reverse || !seq_.rev.empty());
}

void TerminalUpdater::SetKnownAt(int row, int column) {
  state_ = State{};
  state_.modes_known = state_.colours_known = true;
  state_.row = row;
  state_.column = column;
}

std::string TerminalUpdater::HandBack(int row, int column) {
  std::string bytes;
  if (!state_.modes_known || !state_.colours_known || !(state_.look == TermLook{})) {
    bytes += seq_.sgr0;
    if (seq_.colours != 0) bytes += seq_.op;
  }
  if (row >= 0 && (state_.row != row || state_.column != column)) bytes += Parameters(seq_.cup, row, column);
  SetKnownAt(row, column);
  return bytes;
}

void TerminalUpdater::TookCurses(int rows, int columns, int row, int column) {
  SetKnownAt(row, column);
  if (rows_ == rows && columns_ == columns) {
    for (const Change& change : changes_)
      shadow_[static_cast<size_t>(change.row * columns_ + change.column)] = change.cell;
  }
  changes_.clear();
}

bool TerminalUpdater::Update(int rows, int columns, bool cursor_shown, int cursor_row, int cursor_column,
                             std::string* bytes, int* top_row, int* bottom_row) {
  bytes->clear();
  *top_row = 0;
  *bottom_row = -1;
  if (!own_ || rows_ != rows || columns_ != columns) return false;
  if (changes_.empty() && !cursor_shown) return true;
  int top = rows_, bottom = -1;
  for (const Change& change : changes_) {
    if (!Writable(change.row, change.column, change.cell.ch) || !Showable(change.cell.look)) return false;
    top = std::min(top, change.row);
    bottom = std::max(bottom, change.row);
  }
  const auto at = [&](int row, int column) { return static_cast<size_t>(row * columns_ + column); };
  const auto finish = [&](Out& out) {
    if (cursor_shown) out.Move(cursor_row, cursor_column);
  };
  std::vector<TermCell> want = shadow_;
  std::vector<bool> changed(static_cast<size_t>(rows_));
  for (const Change& change : changes_) {
    want[at(change.row, change.column)] = change.cell;
    changed[static_cast<size_t>(change.row)] = true;
  }
  auto best = std::make_unique<Out>(*this, shadow_, state_);
  for (int y = top; y <= bottom; y++) {
    if (changed[static_cast<size_t>(y)] && !best->PaintRow(y, want)) return false;
  }
  finish(*best);
  // Rows that moved up or down come cheaper by a scroll of the rows between the first
  // and the last that changed, and the cells that still differ after it.
  const int span = bottom - top + 1;
  if (span >= 3) {
    for (int n : {1, -1, 2, -2, 3, -3}) {
      if (std::abs(n) >= span) continue;
      std::vector<TermLook> blanks{TermLook{}};
      // Where blanks take the present background, they can come in as the row's own.
      if (seq_.bce && seq_.colours != 0) {
        TermLook row_look = want[at(n > 0 ? bottom : top, 0)].look;
        blanks.push_back(TermLook{row_look.fg, row_look.bg});
      }
      for (const TermLook& blank : blanks) {
        auto out = std::make_unique<Out>(*this, shadow_, state_);
        if (!out->Scroll(top, bottom, n, blank)) continue;
        bool fine = true;
        for (int y = top; y <= bottom && fine; y++) fine = out->PaintRow(y, want);
        finish(*out);
        if (fine && out->bytes.size() < best->bytes.size()) best = std::move(out);
      }
    }
  }
  *bytes = std::move(best->bytes);
  *top_row = top;
  *bottom_row = bottom;
  shadow_ = std::move(best->cells);
  state_ = best->state;
  changes_.clear();
  return true;
}

}  // namespace host
