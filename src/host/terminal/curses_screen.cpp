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
#include <string>
#include <vector>

#include "host/crash_guard.h"
#include "host/terminal/terminfo_probe.h"

namespace host {

namespace {

// PC colour order (blue first) to the terminal's (red first).
constexpr int kPcToAnsi[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                              COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// With sixteen colours every PC colour pair has a pair of its own. Pair 0 stays the
// terminal's default, which ncurses returns to after each update most cheaply.
int PairNumber(int fg, int bg) { return 1 + bg * 16 + fg; }

// Stopped and continued, the process finds the terminal as ncurses' own resumption left
// it, not as this screen's bytes did.
volatile sig_atomic_t g_continued = 0;
void OnContinue(int) { g_continued = g_continued + 1; }

// `handler` for `signal`, where nothing has taken it yet.
void CatchWhereNobodyDoes(int signal, void (*handler)(int)) {
  struct sigaction now {};
  if (::sigaction(signal, nullptr, &now) != 0 || now.sa_handler != SIG_DFL) return;
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
}

void CountContinues() {
  static bool counting = false;
  if (counting) return;
  counting = true;
  CatchWhereNobodyDoes(SIGCONT, OnContinue);
}

// ncurses takes SIGWINCH where nobody has, and then resizes itself inside its update to
// whatever the terminal says, also to a size it cannot hold (32768 rows). A handler of
// our own leaves the resize to UpdateSize, which asks the device and checks; the signal
// still ends a wait, so that a new size is seen at once.
void OnResize(int) {}

}  // namespace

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
  CatchWhereNobodyDoes(SIGWINCH, OnResize);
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
  updater_ = TerminalUpdater(ReadTermSequences(colours_, out_fd_));
  ResetShadow();
  CountContinues();
  continued_ = g_continued;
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
  const auto too_large = [&] {
    const bool changed = !too_large_ || said_rows_ != ws.ws_row || said_columns_ != ws.ws_col;
    too_large_ = true;
    said_rows_ = ws.ws_row;
    said_columns_ = ws.ws_col;
    return changed;
  };
  // ncurses counts rows and columns in a short: resized past that, it would write
  // outside its own lines. The screen stays at the size it has until the terminal
  // comes back within it.
  if (TooLargeToDraw(ws.ws_row, ws.ws_col)) return too_large();
  const bool was_too_large = too_large_;
  too_large_ = false;
  if (ws.ws_row == LINES && ws.ws_col == COLS) return was_too_large;
  if (resize_term(ws.ws_row, ws.ws_col) != OK) return too_large();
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

TermCell CursesScreen::CellFor(char32_t ch, const CellStyle& style) {
  TermCell cell;
  cell.ch = ch;
  attr_t attrs = A_NORMAL;
  int pair = 0;
  TermLook& look = cell.look;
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
  const TermCell cell = CellFor(ch, style);
  wchar_t text[2] = {static_cast<wchar_t>(ch), 0};
  cchar_t curses;
  int pair = cell.pair;
  setcchar(&curses, text, cell.attrs, 0, &pair);
  mvwadd_wch(stdscr, row, column, &curses);
  updater_.Put(row, column, cell);
}

void CursesScreen::ResetShadow() { updater_.Reset(LINES, COLS); }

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
    updater_.Forget();
    repaint_ = true;
  }
  if (!others && !repaint_ && CommitOwn(visibility)) return;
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
  updater_.TookCurses(LINES, COLS, curses_row_, curses_column_);
  repaint_ = notice_;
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

void CursesScreen::HandBack() { Send(updater_.HandBack(curses_row_, curses_column_)); }

bool CursesScreen::CommitOwn(int visibility) {
  std::string bytes;
  int top = 0, bottom = -1;
  if (!updater_.Update(LINES, COLS, visibility != 0, cursor_row_, cursor_column_, &bytes, &top, &bottom)) return false;
  Send(bytes);
  // ncurses is told what the terminal now shows, so that its own updates build on it.
  for (int y = top; y <= bottom; y++) {
    std::vector<cchar_t> row(static_cast<size_t>(COLS) + 1);
    for (int x = 0; x < COLS; x++) {
      const TermCell& cell = updater_.Shown(y, x);
      wchar_t text[2] = {static_cast<wchar_t>(cell.ch), 0};
      int pair = cell.pair;
      setcchar(&row[static_cast<size_t>(x)], text, cell.attrs, 0, &pair);
    }
    mvwadd_wchnstr(curscr, y, 0, row.data(), COLS);
  }
  return true;
}

void CursesScreen::Clear() {
  if (!ok()) return;
  Select();
  werase(stdscr);
  clearok(stdscr, TRUE);
  ResetShadow();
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
