#include "host/terminal/curses_screen.h"

#include <curses.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <wchar.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/crash_guard.h"
#include "host/terminal/terminfo_probe.h"
#include "pc/cp437.h"

namespace host {

namespace {

// PC colour order (blue first) to the terminal's (red first).
constexpr int kPcToAnsi[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                              COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// With sixteen colours every PC colour pair has a pair of its own. Pair 0 stays the
// terminal's default, which ncurses returns to after each update most cheaply.
int PairNumber(int fg, int bg) { return 1 + bg * 16 + fg; }

// term.h would bring its capability macros (lines, columns) into this file.
extern "C" int tputs(const char*, int, int (*)(int));  // NOLINT: ncurses' own name

// Stopped and continued, the process finds the terminal as ncurses' own resumption left
// it, not as this screen's bytes did.
volatile sig_atomic_t g_continued = 0;
void OnContinue(int) { g_continued = g_continued + 1; }

void CountContinues() {
  static bool counting = false;
  if (counting) return;
  counting = true;
  struct sigaction now {};
  if (::sigaction(SIGCONT, nullptr, &now) != 0 || now.sa_handler != SIG_DFL) return;
  struct sigaction action {};
  action.sa_handler = OnContinue;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  ::sigaction(SIGCONT, &action, nullptr);
}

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

// The bytes of one update as they would go out, beside the state and the cells the
// terminal would then be in; several are built and the shortest is sent.
class CursesScreen::Out {
 public:
  Out(const CursesScreen& screen, const std::vector<Cell>& shown, const State& state)
      : cells(shown), state(state), screen_(screen) {}

  // Two cells look alike on the terminal: blanks only show their background.
  static bool Alike(const Cell& one, const Cell& other) {
    if (one.ch != other.ch) return false;
    if (one.look == other.look) return true;
    if (one.ch != ' ' || one.look.underline || other.look.underline) return false;
    return (one.look.reverse ? one.look.fg : one.look.bg) == (other.look.reverse ? other.look.fg : other.look.bg) &&
           one.look.reverse == other.look.reverse;
  }

  void SetLook(const Look& want) {
    Look& now = state.look;
    if (!state.modes_known || (now.bold && !want.bold) || (now.blink && !want.blink) ||
        (now.underline && !want.underline) || (now.reverse && !want.reverse)) {
      // Modes go off only all together, and the colours may go with them.
      bytes += screen_.sgr0_;
      now = Look{};
      state.modes_known = true;
      state.colours_known = screen_.colours_ == 0;
    }
    if (want.bold && !now.bold) bytes += screen_.bold_;
    if (want.blink && !now.blink) bytes += screen_.blink_;
    if (want.underline && !now.underline) bytes += screen_.smul_;
    if (want.reverse && !now.reverse) bytes += screen_.rev_;
    now.bold = want.bold;
    now.blink = want.blink;
    now.underline = want.underline;
    now.reverse = want.reverse;
    if (screen_.colours_ == 0) return;
    const bool known = state.colours_known;
    if ((want.fg < 0 && (!known || now.fg >= 0)) || (want.bg < 0 && (!known || now.bg >= 0))) {
      bytes += screen_.op_;
      now.fg = now.bg = -1;
      state.colours_known = true;
    }
    if (want.fg >= 0 && (!state.colours_known || now.fg != want.fg)) bytes += Parameters(screen_.setaf_, want.fg);
    if (want.bg >= 0 && (!state.colours_known || now.bg != want.bg)) bytes += Parameters(screen_.setab_, want.bg);
    now.fg = want.fg;
    now.bg = want.bg;
    state.colours_known = true;
  }

  // A short way forward on the row writes the cells passed over again, when they
  // show in the present look; otherwise the cursor is addressed.
  void Move(int row, int column) {
    if (state.row == row && state.column == column) return;
    const int cols = screen_.shadow_columns_;
    if (state.row == row && state.column >= 0 && column > state.column && column - state.column <= 3 &&
        state.modes_known && state.colours_known) {
      std::string over;
      bool same = true;
      for (int x = state.column; x < column && same; x++) {
        const Cell& cell = cells[static_cast<size_t>(row * cols + x)];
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
    std::string move = Parameters(screen_.cup_, row, column);
    const auto shorter = [&](std::string other) {
      if (!other.empty() && other.size() < move.size()) move = std::move(other);
    };
    if (state.row >= 0 && state.column == column) shorter(Parameters(screen_.vpa_, row));
    if (state.row == row && state.column >= 0) shorter(Parameters(screen_.hpa_, column));
    if (state.row >= 0 && state.column >= 0) {
      const int down = row - state.row, right = column - state.column;
      const std::string vertical =
          down >= 0 ? Steps(screen_.cud1_, screen_.cud_, down) : Steps(screen_.cuu1_, screen_.cuu_, -down);
      const std::string horizontal =
          right >= 0 ? Steps(screen_.cuf1_, screen_.cuf_, right) : Steps(screen_.cub1_, screen_.cub_, -right);
      const bool can_down = down == 0 || !vertical.empty(), can_across = right == 0 || !horizontal.empty();
      if (can_down && can_across) shorter(vertical + horizontal);
      if (can_down && down != 0) shorter(vertical + Parameters(screen_.hpa_, column));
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
  bool Write(int row, int column, const Cell& cell) {
    if (!screen_.Writable(row, column, cell.ch)) return false;
    Move(row, column);
    SetLook(cell.look);
    pc::AppendUtf8(bytes, cell.ch);
    cells[static_cast<size_t>(row * screen_.shadow_columns_ + column)] = cell;
    // After the last column the terminal's cursor may wait there or wrap.
    if (column + 1 < screen_.shadow_columns_) {
      state.column = column + 1;
    } else {
      state.row = state.column = -1;
    }
    return true;
  }

  // The cells of `row` that differ from `want`; a row that ends in blanks of one
  // colour is cleared to its end, where clearing takes that colour.
  bool PaintRow(int row, const std::vector<Cell>& want) {
    const int cols = screen_.shadow_columns_;
    const auto at = [&](int x) { return static_cast<size_t>(row * cols + x); };
    for (int x = 0; x < cols; x++) {
      if (Alike(cells[at(x)], want[at(x)])) {
        cells[at(x)] = want[at(x)];
        continue;
      }
      const Cell& blank = want[at(x)];
      bool clear = !screen_.el_.empty() && blank.ch == ' ' && !blank.look.underline && !blank.look.reverse &&
                   (screen_.bce_ || blank.look.bg < 0);
      for (int k = x + 1; k < cols && clear; k++) clear = Alike(want[at(k)], blank);
      if (clear) {
        Move(row, x);
        SetLook(blank.look);
        bytes += screen_.el_;
        std::copy(want.begin() + static_cast<std::ptrdiff_t>(at(x)),
                  want.begin() + static_cast<std::ptrdiff_t>(at(cols - 1)) + 1,
                  cells.begin() + static_cast<std::ptrdiff_t>(at(x)));
        return true;
      }
      // A long run of such blanks inside the row is erased, and the cursor moved past.
      int run = 1;
      while (x + run < cols && Alike(want[at(x + run)], blank)) run++;
      if (run >= 12 && !screen_.ech_.empty() && blank.ch == ' ' && !blank.look.underline && !blank.look.reverse &&
          (screen_.bce_ || blank.look.bg < 0)) {
        Move(row, x);
        SetLook(blank.look);
        bytes += Parameters(screen_.ech_, run);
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
  bool Scroll(int top, int bottom, int n, const Look& blank) {
    const int cols = screen_.shadow_columns_;
    const std::string& step = n > 0 ? screen_.ind_ : screen_.ri_;
    if (screen_.csr_.empty() || step.empty()) return false;
    SetLook(blank);
    bytes += Parameters(screen_.csr_, top, bottom);
    bytes += Parameters(screen_.cup_, n > 0 ? bottom : top, 0);
    for (int k = 0; k < std::abs(n); k++) bytes += step;
    bytes += Parameters(screen_.csr_, 0, screen_.shadow_rows_ - 1);
    state.row = state.column = -1;
    Cell blank_cell;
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
  std::vector<Cell> cells;
  State state;

 private:
  const CursesScreen& screen_;
};

void UseUtf8Locale() {
  std::setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

CursesScreen::CursesScreen(FILE* out, FILE* in, const char* term) : out_fd_(fileno(out)) {
  UseUtf8Locale();
  std::memset(pairs_, -1, sizeof pairs_);
  use_tioctl(TRUE);  // the device's size wins over $LINES and $COLUMNS
  if (!TerminalTypeKnown(term, out_fd_)) return;
  termios before{};
  const bool have_modes = ::tcgetattr(fileno(in), &before) == 0;
  screen_ = newterm(term, out, in);
  if (screen_ == nullptr) return;
  Select();
  cbreak();  // Ctrl-C still interrupts, as the host's signal handling wants
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  // The terminal's keys are read and decoded by the terminal's owner, never here: an
  // update must not stop for input that waits for it.
  keypad(stdscr, TRUE);
  typeahead(-1);
  // NO_COLOR (no-color.org): a user who set it to anything wants no colour anywhere.
  const char* no_colour = std::getenv("NO_COLOR");
  const bool colour_wanted = no_colour == nullptr || *no_colour == '\0';
  if (colour_wanted && has_colors() && start_color() == OK) {
    if (COLORS >= 16 && COLOR_PAIRS > 256) {
      use_default_colors();
      colours_ = 16;
    } else if (COLORS >= 8 && COLOR_PAIRS >= 64) {
      // Numbered as they come: 63 pairs beside the default, of the 64 there could be.
      use_default_colors();
      colours_ = 8;
    }
  }
  wbkgdset(stdscr, ' ');
  werase(stdscr);
  ResetShadow();
  cup_ = Capability("cup");
  csr_ = Capability("csr");
  ech_ = Capability("ech");
  vpa_ = Capability("vpa");
  hpa_ = Capability("hpa");
  setaf_ = Capability("setaf");
  setab_ = Capability("setab");
  ind_ = Padded(Capability("ind").c_str());
  ri_ = Padded(Capability("ri").c_str());
  sgr0_ = Padded(Capability("sgr0").c_str());
  el_ = Padded(Capability("el").c_str());
  op_ = Padded(Capability("op").c_str());
  bold_ = Padded(Capability("bold").c_str());
  blink_ = Padded(Capability("blink").c_str());
  smul_ = Padded(Capability("smul").c_str());
  rev_ = Padded(Capability("rev").c_str());
  bce_ = tigetflag("bce") > 0;
  cud_ = Capability("cud");
  cuu_ = Capability("cuu");
  cuf_ = Capability("cuf");
  cub_ = Capability("cub");
  cuu1_ = Padded(Capability("cuu1").c_str());
  cuf1_ = Padded(Capability("cuf1").c_str());
  cub1_ = Padded(Capability("cub1").c_str());
  cud1_ = Padded(Capability("cud1").c_str());
  // A line feed that the terminal driver turns into a new line would move to the
  // row's start too.
  termios modes{};
  if (cud1_ == "\n" && (::tcgetattr(out_fd_, &modes) != 0 || ((modes.c_oflag & OPOST) && (modes.c_oflag & ONLCR))))
    cud1_.clear();
  CountContinues();
  continued_ = g_continued;
  own_ = !cup_.empty() && !sgr0_.empty() && (colours_ == 0 || (!setaf_.empty() && !setab_.empty() && !op_.empty()));
  if (have_modes) {
    // What endwin would send, ready for a crash, when ncurses can no longer be asked.
    std::string reset;
    for (const char* cap : {"sgr0", "cnorm", "rmkx", "rmcup"}) {
      const char* sequence = tigetstr(const_cast<char*>(cap));
      if (sequence != nullptr && sequence != reinterpret_cast<const char*>(-1)) reset += sequence;
    }
    TtyRestore tty;
    tty.fd = fileno(in);
    tty.saved = before;
    tty.reset_fd = out_fd_;
    tty.reset = reset;
    guard_ = GuardTty(tty);
  }
}

CursesScreen::~CursesScreen() { End(); }

void CursesScreen::Select() const { set_term(screen_); }

bool CursesScreen::UpdateSize() {
  if (!ok()) return false;
  Select();
  struct winsize ws {};
  if (ioctl(out_fd_, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return false;
  if (ws.ws_row == LINES && ws.ws_col == COLS) return false;
  resize_term(ws.ws_row, ws.ws_col);
  repaint_ = true;
  return true;
}

int CursesScreen::rows() const {
  Select();
  return LINES;
}

int CursesScreen::columns() const {
  Select();
  return COLS;
}

int CursesScreen::Pair(int fg, int bg) {
  int& p = pairs_[fg][bg];
  if (p < 0) {
    int n = colours_ == 16 ? PairNumber(fg, bg) : next_pair_++;
    // The 64th colour pair of one run on a terminal of 64 pairs (the program draws with
    // far fewer) is shown in the terminal's own colours rather than take another's.
    if (n >= COLOR_PAIRS) {
      p = 0;
      return p;
    }
    int fore = kPcToAnsi[fg & 7] + (colours_ == 16 ? (fg & 8) : 0);
    int back = kPcToAnsi[bg & 7] + (colours_ == 16 ? (bg & 8) : 0);
    init_extended_pair(n, fore, back);
    p = n;
  }
  return p;
}

CursesScreen::Cell CursesScreen::CellFor(char32_t ch, const CellStyle& style) {
  Cell cell;
  cell.ch = ch;
  attr_t attrs = A_NORMAL;
  int pair = 0;
  Look& look = cell.look;
  look.blink = style.blink;
  look.underline = style.underline;
  if (style.blink) attrs |= A_BLINK;
  if (style.underline) attrs |= A_UNDERLINE;
  if (colours_ == 16) {
    pair = Pair(style.fg, style.bg);
  } else if (colours_ == 8) {
    pair = Pair(style.fg & 7, style.bg & 7);
    look.bold = (style.fg & 8) != 0;
    if (look.bold) attrs |= A_BOLD;
  } else {
    look.reverse = (style.bg & 7) != 0;
    look.bold = (style.fg & 8) != 0;
    if (look.reverse) attrs |= A_REVERSE;
    if (look.bold) attrs |= A_BOLD;
  }
  if (pair != 0) {
    // The colours of the pair as made in Pair().
    const int fg = colours_ == 16 ? style.fg : style.fg & 7, bg = colours_ == 16 ? style.bg : style.bg & 7;
    look.fg = kPcToAnsi[fg & 7] + (fg & 8);
    look.bg = kPcToAnsi[bg & 7] + (bg & 8);
  }
  cell.attrs = static_cast<uint32_t>(attrs);
  cell.pair = pair;
  return cell;
}

void CursesScreen::Put(int row, int column, char32_t ch, const CellStyle& style) {
  if (!ok()) return;
  Select();
  const Cell cell = CellFor(ch, style);
  wchar_t text[2] = {static_cast<wchar_t>(ch), 0};
  cchar_t curses;
  int pair = cell.pair;
  setcchar(&curses, text, cell.attrs, 0, &pair);
  mvwadd_wch(stdscr, row, column, &curses);
  changes_.push_back({row, column, cell});
}

bool CursesScreen::Writable(int row, int column, char32_t ch) const {
  if (row < 0 || column < 0 || row >= shadow_rows_ || column >= shadow_columns_) return false;
  // The last cell of all may scroll the terminal; a character of another width would
  // move the cells after it.
  if (row == shadow_rows_ - 1 && column == shadow_columns_ - 1) return false;
  if (ch < 0x20 || (ch >= 0x7F && ch < 0xA0)) return false;
  return ch < 0x7F || wcwidth(static_cast<wchar_t>(ch)) == 1;
}

void CursesScreen::ResetShadow() {
  shadow_rows_ = LINES;
  shadow_columns_ = COLS;
  shadow_.assign(static_cast<size_t>(LINES * COLS), Cell{});
}

void CursesScreen::PlaceCursor(int row, int column, CursorLook look) {
  cursor_row_ = row;
  cursor_column_ = column;
  look_ = look;
}

void CursesScreen::Flush() {
  Stage();
  Commit();
}

void CursesScreen::Stage() {
  if (!ok()) return;
  Select();
  wnoutrefresh(stdscr);
}

void CursesScreen::Commit(bool others) {
  if (!ok()) return;
  Select();
  int visibility = look_ == CursorLook::kHidden ? 0 : look_ == CursorLook::kBlock ? 2 : 1;
  if (visibility != shown_visibility_) {
    // Terminals without a "very visible" cursor show the normal one.
    if (curs_set(visibility) == ERR && visibility == 2) curs_set(1);
    shown_visibility_ = visibility;
  }
  if (continued_ != g_continued) {
    continued_ = g_continued;
    state_ = State{};
    repaint_ = true;
  }
  if (!others && !repaint_ && CommitOwn(visibility)) {
    changes_.clear();
    return;
  }
  HandBack();
  // The cursor goes where it is asked for even when hidden, so that this screen knows
  // where ncurses leaves it.
  leaveok(stdscr, FALSE);
  curses_row_ = std::clamp(cursor_row_, 0, LINES - 1);
  curses_column_ = std::clamp(cursor_column_, 0, COLS - 1);
  wmove(stdscr, curses_row_, curses_column_);
  // Staged again, last, so that the cursor is the screen's and not a panel's.
  wnoutrefresh(stdscr);
  doupdate();
  state_ = State{};
  state_.modes_known = state_.colours_known = true;
  state_.row = curses_row_;
  state_.column = curses_column_;
  if (shadow_rows_ == LINES && shadow_columns_ == COLS) {
    for (const Change& change : changes_)
      shadow_[static_cast<size_t>(change.row * shadow_columns_ + change.column)] = change.cell;
  }
  changes_.clear();
  repaint_ = notice_;
}

bool CursesScreen::Showable(const Look& look) const {
  return (!look.bold || !bold_.empty()) && (!look.blink || !blink_.empty()) && (!look.underline || !smul_.empty()) &&
         (!look.reverse || !rev_.empty());
}

void CursesScreen::Send(const std::string& bytes) const {
  size_t at = 0;
  while (at < bytes.size()) {
    ssize_t n = ::write(out_fd_, bytes.data() + at, bytes.size() - at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    at += static_cast<size_t>(n);
  }
}

void CursesScreen::HandBack() {
  std::string bytes;
  if (!state_.modes_known || !state_.colours_known || !(state_.look == Look{})) {
    bytes += sgr0_;
    if (colours_ != 0) bytes += op_;
  }
  if (curses_row_ >= 0 && (state_.row != curses_row_ || state_.column != curses_column_))
    bytes += Parameters(cup_, curses_row_, curses_column_);
  Send(bytes);
  state_ = State{};
  state_.modes_known = state_.colours_known = true;
  state_.row = curses_row_;
  state_.column = curses_column_;
}

bool CursesScreen::CommitOwn(int visibility) {
  if (!own_ || shadow_rows_ != LINES || shadow_columns_ != COLS) return false;
  if (changes_.empty() && visibility == 0) return true;
  int top = shadow_rows_, bottom = -1;
  for (const Change& change : changes_) {
    if (!Writable(change.row, change.column, change.cell.ch) || !Showable(change.cell.look)) return false;
    top = std::min(top, change.row);
    bottom = std::max(bottom, change.row);
  }
  const auto at = [&](int row, int column) { return static_cast<size_t>(row * shadow_columns_ + column); };
  const auto finish = [&](Out& out) {
    if (visibility != 0) out.Move(cursor_row_, cursor_column_);
  };
  std::vector<Cell> want = shadow_;
  std::vector<bool> changed(static_cast<size_t>(shadow_rows_));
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
      std::vector<Look> blanks{Look{}};
      // Where blanks take the present background, they can come in as the row's own.
      if (bce_ && colours_ != 0) {
        Look row_look = want[at(n > 0 ? bottom : top, 0)].look;
        blanks.push_back(Look{row_look.fg, row_look.bg});
      }
      for (const Look& blank : blanks) {
        auto out = std::make_unique<Out>(*this, shadow_, state_);
        if (!out->Scroll(top, bottom, n, blank)) continue;
        bool fine = true;
        for (int y = top; y <= bottom && fine; y++) fine = out->PaintRow(y, want);
        finish(*out);
        if (fine && out->bytes.size() < best->bytes.size()) best = std::move(out);
      }
    }
  }
  Send(best->bytes);
  // ncurses is told what the terminal now shows, so that its own updates build on it.
  for (int y = top; y <= bottom; y++) {
    std::vector<cchar_t> row(static_cast<size_t>(shadow_columns_) + 1);
    for (int x = 0; x < shadow_columns_; x++) {
      const Cell& cell = best->cells[at(y, x)];
      wchar_t text[2] = {static_cast<wchar_t>(cell.ch), 0};
      int pair = cell.pair;
      setcchar(&row[static_cast<size_t>(x)], text, cell.attrs, 0, &pair);
    }
    mvwadd_wchnstr(curscr, y, 0, row.data(), shadow_columns_);
  }
  shadow_ = std::move(best->cells);
  state_ = best->state;
  return true;
}

void CursesScreen::Clear() {
  if (!ok()) return;
  Select();
  werase(stdscr);
  clearok(stdscr, TRUE);
  ResetShadow();
  changes_.clear();
  repaint_ = true;
  notice_ = false;
}

std::vector<std::string> WrapNotice(const std::string& text, int columns) {
  const size_t width = static_cast<size_t>(std::max(columns, 1));
  std::vector<std::string> lines;
  std::string line;
  size_t at = 0;
  while (at < text.size()) {
    if (text[at] == ' ') {
      at++;
      continue;
    }
    size_t end = std::min(text.find(' ', at), text.size());
    std::string word = text.substr(at, end - at);
    at = end;
    // A word wider than the terminal is cut where the terminal ends, line after line.
    while (word.size() > width) {
      if (!line.empty()) lines.push_back(line);
      lines.push_back(word.substr(0, width));
      word.erase(0, width);
      line.clear();
    }
    if (word.empty()) continue;
    if (!line.empty() && line.size() + 1 + word.size() > width) {
      lines.push_back(line);
      line.clear();
    }
    line += (line.empty() ? "" : " ") + word;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

void CursesScreen::ShowNotice(const std::string& text) {
  if (!ok()) return;
  Select();
  werase(stdscr);
  clearok(stdscr, TRUE);
  ResetShadow();
  changes_.clear();
  repaint_ = notice_ = true;
  const std::vector<std::string> lines = WrapNotice(text, COLS);
  for (int row = 0; row < LINES && row < static_cast<int>(lines.size()); row++)
    mvwaddstr(stdscr, row, 0, lines[static_cast<size_t>(row)].c_str());
  look_ = CursorLook::kHidden;
  Flush();
}

void CursesScreen::End() {
  if (screen_ == nullptr || ended_) return;
  Select();
  HandBack();
  curs_set(1);
  endwin();
  ReleaseTty(guard_);
  guard_ = -1;
  ended_ = true;
  delscreen(screen_);
  screen_ = nullptr;
}

}  // namespace host
