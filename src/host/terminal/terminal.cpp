#include "host/terminal/terminal.h"

#include <curses.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "base/quote.h"
#include "host/posix_host.h"
#include "host/terminal/curses_screen.h"
#include "host/terminal/key_decode.h"
#include "pc/console.h"
#include "pc/cp437.h"
#include "pc/machine.h"
#include "pc/video.h"

namespace host {

namespace {

constexpr int kScreenRows = 25, kScreenColumns = 80;

}  // namespace

std::string LineOutputText(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char byte : bytes) {
    if (byte == 7 || byte == 8 || byte == 9 || byte == 10 || byte == 13) {
      out += static_cast<char>(byte);
    } else {
      pc::AppendUtf8(out, pc::kCp437[byte]);
    }
  }
  return out;
}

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

int Terminal::fd() const { return fileno(in_); }

void Terminal::Readable() { Service(); }

void Terminal::Service() {
  if (restored_ || failed_) return;
  if (!curses_) {
    bool wanted = m_.console().screen_taken();
    for (const Panel* p : panels_) wanted = wanted || p->WantsShowing();
    if (!wanted) return;
    curses_ = std::make_unique<CursesScreen>(out_, in_, term_);
    if (!curses_->ok()) {
      // An unknown terminal type: the run goes on without the screen, and says so.
      curses_.reset();
      failed_ = true;
      const char* type = term_ ? term_ : std::getenv("TERM");
      WriteAll(STDERR_FILENO, "quivelan: the terminal type " + (type ? QuotedIfNeeded(type) : "?") +
                                  " is unknown here; the screen cannot be shown\n");
      return;
    }
    full_ = true;
  }
  TakeKeys();
  Redraw();
}

void Terminal::TakeKeys() {
  bool function_key = false;
  uint32_t code = 0;
  while (curses_->NextKey(&function_key, &code)) {
    if (function_key && code == static_cast<uint32_t>(KEY_RESIZE)) {
      full_ = true;
      continue;
    }
    // A full keyboard buffer drops the key, as the PC does (it would beep).
    if (uint16_t key = BiosKeyFromCurses(function_key, code)) m_.PushKey(key);
  }
}

void Terminal::Redraw() {
  if (curses_->UpdateSize()) full_ = true;
  const int rows = curses_->rows(), columns = curses_->columns();
  if (rows < kScreenRows || columns < kScreenColumns) {
    std::string notice = "Quivelan needs 80x25; this terminal is " + std::to_string(columns) + "x" +
                         std::to_string(rows) + ". Please make it larger.";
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
  bool any = renderer_.Render(*curses_);
  curses_->Stage();
  int below = kScreenRows, beside = 0;
  for (Panel* p : panels_) {
    if (rows >= below + p->rows() && columns >= p->columns()) {
      any |= p->Draw(*curses_, below, 0, full);
      below += p->rows();
    } else if (columns >= kScreenColumns + 1 + p->columns() && rows >= beside + p->rows()) {
      any |= p->Draw(*curses_, beside, kScreenColumns + 1, full);
      beside += p->rows();
    }
  }
  if (any || full) curses_->Commit();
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
  if (!held_errors_.empty()) {
    WriteAll(STDERR_FILENO, held_errors_);
    held_errors_.clear();
  }
}

}  // namespace host
