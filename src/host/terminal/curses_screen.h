// One terminal under ncursesw, as a cell sink: the sixteen PC colours (folded to eight
// on a terminal that has no more, none with NO_COLOR set), blink, underline and the
// cursor. An update of the screen's cells alone goes out by `TerminalUpdater`, in bytes
// of its own; the rest (a repaint, the notice, panels' windows) is ncurses' update.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/terminal/cell_renderer.h"
#include "host/terminal/terminal_updater.h"

struct screen;

namespace host {

class CursesScreen : public CellSink {
 public:
  // Takes the terminal on `out` and `in` (type `term`, or $TERM when null) into full-
  // screen mode, on its alternate screen. ok() is false when the type is unknown.
  CursesScreen(FILE* out, FILE* in, const char* term = nullptr);
  ~CursesScreen() override;
  CursesScreen(const CursesScreen&) = delete;
  CursesScreen& operator=(const CursesScreen&) = delete;

  bool ok() const { return screen_ != nullptr && !ended_; }
  // Asks the terminal device its size; true when it changed.
  bool UpdateSize();
  // The terminal is larger than ncurses can hold, at the size it says; rows() and
  // columns() stay those it had before.
  bool too_large() const { return too_large_; }
  int said_rows() const { return said_rows_; }
  int said_columns() const { return said_columns_; }
  int rows() const;
  int columns() const;
  int colours() const { return colours_; }

  void Put(int row, int column, char32_t ch, const CellStyle& style) override;
  void PlaceCursor(int row, int column, CursorLook look) override;
  // Stage, then Commit.
  void Flush() override;
  // The cells put so far into the next update; windows of panels follow.
  void Stage();
  // The cursor, and the update out to the terminal; `others` when windows of panels
  // changed too, which only ncurses' own update puts out.
  void Commit(bool others = false);
  // Blank everywhere; the next flush repaints the whole terminal.
  void Clear();
  // Only `text` from the top left, no cursor, at once; in words over as many lines as
  // the terminal's width needs.
  void ShowNotice(const std::string& text);
  // Back to line mode and the ordinary screen, as before; once.
  void End();

 private:
  void Select() const;
  int Pair(int fg, int bg);
  TermCell CellFor(char32_t ch, const CellStyle& style);
  void Send(const std::string& bytes) const;
  // The update in bytes of its own, ncurses told what the terminal then shows; false
  // when ncurses must do it.
  bool CommitOwn(int visibility);
  // The terminal as ncurses last left it: default attributes, its cursor.
  void HandBack();
  void ResetShadow();

  struct screen* screen_ = nullptr;
  int out_fd_ = -1;
  int guard_ = -1;   // the crash handler's way back to the ordinary screen
  int colours_ = 0;  // 16, 8 or 0 (none)
  int pairs_[16][16];
  int next_pair_ = 1;  // eight colours: the number the next new pair takes
  int cursor_row_ = 0, cursor_column_ = 0;
  CursorLook look_ = CursorLook::kNormal;
  int shown_visibility_ = -1;
  bool ended_ = false;
  // What the terminal was last sent, and the updates of its own.
  TerminalUpdater updater_;
  // Where ncurses believes its cursor is.
  int curses_row_ = -1, curses_column_ = -1;
  bool repaint_ = true;  // the next update is ncurses' own, as after a clear
  bool notice_ = false;  // and so is every one while the notice stands
  bool too_large_ = false;
  int said_rows_ = 0, said_columns_ = 0;
  int continued_ = 0;
};

// `text` (ASCII) in lines of at most `columns`, broken between words, a word wider than
// that cut into pieces of the width.
std::vector<std::string> WrapNotice(const std::string& text, int columns);

// The process's character type is UTF-8, so that ncursesw writes UTF-8.
void UseUtf8Locale();

}  // namespace host
