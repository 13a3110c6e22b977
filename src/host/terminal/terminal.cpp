#include "host/terminal/terminal.h"

#include <curses.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/quote.h"
#include "host/crash_guard.h"
#include "host/posix_host.h"
#include "host/terminal/curses_screen.h"
#include "host/terminal/key_decode.h"
#include "host/terminal/terminfo_probe.h"
#include "pc/console.h"
#include "pc/cp437.h"
#include "pc/machine.h"
#include "pc/video.h"

namespace host {

namespace {

constexpr int kScreenRows = 25, kScreenColumns = 80;

}  // namespace

Terminal::Terminal(pc::Machine& machine, FILE* out, FILE* in, const char* term)
    : m_(machine), out_(out), in_(in), term_(term), renderer_(machine.video()) {}

Terminal::~Terminal() {
  Restore();
  if (host_) host_->RouteConsole(nullptr);
}

void Terminal::Attach(PosixHost& host) {
  host_ = &host;
  host.RouteConsole(this);
  host.Watch(this);
  host.AddRefresh([this] { Service(); });
  TakeKeyboard();
}

void Terminal::TakeKeyboard() {
  const int fd = fileno(in_);
  if (keyboard_taken_ || ::tcgetattr(fd, &saved_modes_) != 0) return;
  // Run in the background of its shell, the program leaves the terminal to the shell:
  // changing its modes would stop the process.
  pid_t group = ::tcgetpgrp(fd);
  if (group >= 0 && group != ::getpgrp()) return;
  termios raw = saved_modes_;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | ECHONL | IEXTEN);
  raw.c_lflag |= ISIG;  // Ctrl-C ends the run through its exit procedures
  raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // Ctrl-Z and Ctrl-\ would stop or kill the run and leave the terminal without echo:
  // they are keys like the others.
  raw.c_cc[VSUSP] = _POSIX_VDISABLE;
  raw.c_cc[VQUIT] = _POSIX_VDISABLE;
  if (::tcsetattr(fd, TCSANOW, &raw) != 0) return;
  keyboard_taken_ = true;
  // A crash puts the modes back too.
  TtyRestore tty;
  tty.fd = fd;
  tty.saved = saved_modes_;
  keyboard_guard_ = GuardTty(tty);
}

bool Terminal::Available() {
  const char* term = std::getenv("TERM");
  return isatty(STDIN_FILENO) && isatty(STDOUT_FILENO) && term && *term && std::strcmp(term, "dumb") != 0;
}

uint16_t Terminal::WriteConsole(std::string_view bytes) {
  // Once the screen shows, the console's output is in video memory only.
  if (curses_) return pc::kDosOk;
  std::fflush(out_);
  return WriteAll(fileno(out_), LineOutputText(bytes));
}

uint16_t Terminal::WriteError(std::string_view bytes) {
  if (curses_) {
    held_errors_ += bytes;
    return pc::kDosOk;
  }
  return WriteAll(STDERR_FILENO, bytes);
}

void Terminal::FlushInput() {
  ::tcflush(fileno(in_), TCIFLUSH);
  keys_.Forget();
}

int Terminal::fd() const { return fileno(in_); }

void Terminal::Readable() { ReadKeys(); }

void Terminal::ReadKeys() {
  const int fd = fileno(in_);
  std::vector<uint16_t> keys;
  char buf[256];
  // Whatever is there now; an Esc at the end may begin a sequence whose rest is on its
  // way, so the escape delay is given to it.
  for (int reads = 0; reads < 64; reads++) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, keys_.Pending() ? KeyDecoder::kEscapeDelayMs : 0) <= 0) {
      keys_.Timeout(&keys);
      break;
    }
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) break;
    if (n <= 0) {  // the terminal has gone
      input_closed_ = true;
      keys_.Timeout(&keys);
      break;
    }
    keys_.Feed(std::string_view(buf, static_cast<size_t>(n)), &keys);
  }
  if (keys.empty()) return;
  // Behind the size notice nothing may run unseen: what is typed there is lost; and so it
  // is when the screen could not be shown at all.
  if (failed_) return;
  if (curses_) {
    curses_->UpdateSize();
    if (curses_->too_large() || !LayoutFor(curses_->rows(), curses_->columns()).fits) return;
  }
  // A full keyboard buffer drops the key, as the PC does (it would beep).
  for (uint16_t key : keys) m_.PushKey(key);
}

void Terminal::Service() {
  if (restored_ || failed_) return;
  if (!curses_) {
    bool wanted = m_.console().screen_taken();
    for (const Panel* p : panels_) wanted = wanted || p->WantsShowing();
    if (!wanted) return;
    curses_ = std::make_unique<CursesScreen>(out_, in_, term_);
    if (!curses_->ok()) {
      // A terminal the start did not find unfit but curses will not draw on: the run shows
      // nothing, so it takes no key that could act unseen, and says so.
      curses_.reset();
      failed_ = true;
      const char* type = term_ ? term_ : std::getenv("TERM");
      WriteAll(STDERR_FILENO,
               "quivelan: the terminal type " + (type ? QuotedIfNeeded(type) : "?") +
                   " is unknown here; the screen cannot be shown, and keys are not taken: Ctrl-C ends the run\n");
      return;
    }
    full_ = true;
  }
  Redraw();
}

bool Terminal::PanelsOnly() const {
  if (m_.console().screen_taken()) return false;
  return std::any_of(panels_.begin(), panels_.end(), [](const Panel* p) { return p->WantsShowing(); });
}

Terminal::Layout Terminal::LayoutFor(int rows, int columns) const {
  Layout layout;
  layout.panels.resize(panels_.size());
  const bool panels_only = PanelsOnly();
  int panel_rows = 0, panel_columns = 0;
  for (const Panel* p : panels_) {
    if (panels_only && !p->WantsShowing()) continue;
    panel_rows += p->rows();
    panel_columns = std::max(panel_columns, p->columns());
  }
  if (!panels_only) {
    layout.needs = std::to_string(kScreenColumns) + "x" + std::to_string(kScreenRows);
    if (rows < kScreenRows || columns < kScreenColumns) return layout;
  } else {
    layout.needs = std::to_string(panel_columns) + "x" + std::to_string(panel_rows);
    if (rows < panel_rows || columns < panel_columns) return layout;
  }
  layout.fits = true;
  const bool whole_screen =
      rows >= kScreenRows && columns >= kScreenColumns &&
      (!panels_only || rows >= kScreenRows + panel_rows || columns >= kScreenColumns + 1 + panel_columns);
  if (whole_screen) {
    layout.screen_rows = kScreenRows;
    layout.screen_columns = kScreenColumns;
    int below = kScreenRows, beside = 0;
    for (size_t i = 0; i < panels_.size(); i++) {
      const Panel* p = panels_[i];
      if (panels_only && !p->WantsShowing()) continue;
      if (rows >= below + p->rows() && columns >= p->columns()) {
        layout.panels[i] = {below, 0};
        below += p->rows();
      } else if (columns >= kScreenColumns + 1 + p->columns() && rows >= beside + p->rows()) {
        layout.panels[i] = {beside, kScreenColumns + 1};
        beside += p->rows();
      }
    }
    return layout;
  }
  // The panels are what the program works with: they go at the bottom, and the screen
  // has the rows above them, the lines around its cursor (the last start-up lines).
  layout.screen_rows = rows - panel_rows;
  layout.screen_columns = std::min(columns, kScreenColumns);
  const int cursor = std::min<int>(m_.video().cursor_row(), kScreenRows - 1);
  layout.first_row = std::clamp(cursor + 1 - layout.screen_rows, 0, kScreenRows - layout.screen_rows);
  int top = layout.screen_rows;
  for (size_t i = 0; i < panels_.size(); i++) {
    if (!panels_[i]->WantsShowing()) continue;
    layout.panels[i] = {top, 0};
    top += panels_[i]->rows();
  }
  return layout;
}

void Terminal::Redraw() {
  curses_->UpdateSize();
  const int rows = curses_->rows(), columns = curses_->columns();
  const Layout layout = LayoutFor(rows, columns);
  if (rows != shown_rows_ || columns != shown_columns_ || layout.first_row != shown_first_row_ ||
      layout.screen_rows != shown_screen_rows_) {
    full_ = true;
  }
  shown_rows_ = rows;
  shown_columns_ = columns;
  shown_first_row_ = layout.first_row;
  shown_screen_rows_ = layout.screen_rows;
  if (!layout.fits || curses_->too_large()) {
    std::string notice = curses_->too_large()
                             ? "Quivelan can be drawn on at most " + std::to_string(kLargestTerminalSide) +
                                   " rows and columns; " + "this terminal is " +
                                   std::to_string(curses_->said_columns()) + "x" +
                                   std::to_string(curses_->said_rows()) + ". Please make it smaller."
                             : "Quivelan needs " + layout.needs + "; this terminal is " + std::to_string(columns) +
                                   "x" + std::to_string(rows) + ". Please make it larger.";
    if (notice != notice_) curses_->ShowNotice(notice);
    notice_ = notice;
    full_ = true;
    return;
  }
  const bool full = full_;
  if (full) {
    curses_->Clear();
    renderer_.Invalidate();
    notice_.clear();
  }
  bool any = false;
  if (layout.screen_rows > 0) {
    any = renderer_.Render(*curses_, 0, 0, layout.first_row, layout.screen_rows, layout.screen_columns);
  } else if (full) {
    curses_->PlaceCursor(0, 0, CursorLook::kHidden);
  }
  curses_->Stage();
  bool panels = false;
  for (size_t i = 0; i < panels_.size(); i++) {
    const Layout::Place& place = layout.panels[i];
    if (place.top >= 0) panels |= panels_[i]->Draw(*curses_, place.top, place.left, full);
  }
  if (any || panels || full) curses_->Commit(panels);
  full_ = false;
}

void Terminal::Restore() {
  if (restored_) return;
  restored_ = true;
  if (curses_) {
    for (Panel* p : panels_) p->Release();
    curses_->End();
    curses_.reset();
  }
  if (keyboard_taken_) {
    ::tcsetattr(fileno(in_), TCSANOW, &saved_modes_);
    ReleaseTty(keyboard_guard_);
    keyboard_taken_ = false;
  }
  if (!held_errors_.empty()) {
    WriteAll(STDERR_FILENO, held_errors_);
    held_errors_.clear();
  }
}

}  // namespace host
