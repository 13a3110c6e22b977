// One terminal under ncursesw, as a cell sink: the sixteen PC colours (folded to eight
// on a terminal that has no more, none with NO_COLOR set), blink, underline and the
// cursor. An update of the screen's cells alone goes out in bytes of its own, from the
// terminal's description, only what differs from what the terminal was last sent; the
// rest (a repaint, the notice, panels' windows) is ncurses' update.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/terminal/cell_renderer.h"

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
  // How the terminal shows a cell: its colour numbers (-1 its own) and modes.
  struct Look {
    int fg = -1, bg = -1;
    bool bold = false, blink = false, underline = false, reverse = false;
    bool operator==(const Look&) const = default;
  };
  struct Cell {
    char32_t ch = ' ';
    Look look;
    uint32_t attrs = 0;  // ncurses' attributes and pair for the same look
    int pair = 0;
  };
  struct Change {
    int row, column;
    Cell cell;
  };
  // What the terminal is in, as far as the bytes sent so far say.
  struct State {
    Look look;
    bool modes_known = false, colours_known = false;
    int row = -1, column = -1;  // -1: unknown
  };
  class Out;

  void Select() const;
  int Pair(int fg, int bg);
  Cell CellFor(char32_t ch, const CellStyle& style);
  bool Writable(int row, int column, char32_t ch) const;
  bool Showable(const Look& look) const;
  void Send(const std::string& bytes) const;
  // The update in bytes of its own, the cheapest of a plain cell diff and a scroll of
  // the changed rows; false when ncurses must do it.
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
  // The terminal's sequences, from its description.
  std::string cup_, vpa_, hpa_, csr_, ech_, ind_, ri_, sgr0_, el_, op_, setaf_, setab_, bold_, blink_, smul_, rev_;
  bool bce_ = false;
  // Cursor steps: by one, and by a count.
  std::string cud1_, cuu1_, cuf1_, cub1_, cud_, cuu_, cuf_, cub_;
  // What the terminal shows (LINES x COLS), what this update changes, the state the
  // terminal is in, and where ncurses believes its cursor is.
  std::vector<Cell> shadow_;
  int shadow_rows_ = 0, shadow_columns_ = 0;
  std::vector<Change> changes_;
  State state_;
  int curses_row_ = -1, curses_column_ = -1;
  bool repaint_ = true;  // the next update is ncurses' own, as after a clear
  bool notice_ = false;  // and so is every one while the notice stands
  bool own_ = false;     // the description has what updates of their own need
  int continued_ = 0;
};

// `text` (ASCII) in lines of at most `columns`, broken between words, a word wider than
// that cut into pieces of the width.
std::vector<std::string> WrapNotice(const std::string& text, int columns);

// The process's character type is UTF-8, so that ncursesw writes UTF-8.
void UseUtf8Locale();

}  // namespace host
