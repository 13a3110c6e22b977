/*
 * Shows an LCD's characters inside a box, either as UTF-8 lines or in an ncurses window of its
 * own. Update skips the work while the display's revision is the one last drawn, and otherwise
 * stages the window with wnoutrefresh; the terminal sees it only at the next doupdate.
 */
#ifndef NCURSES_WIDECHAR
// Must precede curses.h, which declares the wide-character calls used below only when this is set.
#define NCURSES_WIDECHAR 1
#endif
#include "host/terminal/lcd_panel.h"

#include <curses.h>

#include <array>

#include "pc/cp437.h"

namespace host {

namespace {

using devices::LcdDisplay;

void PutCell(WINDOW* win, int y, int x, char32_t c, attr_t attr) {
  wchar_t text[2] = {static_cast<wchar_t>(c), L'\0'};
  cchar_t cell;
  setcchar(&cell, text, attr, 0, nullptr);
  mvwadd_wch(win, y, x, &cell);
}

}  // namespace

std::vector<std::string> LcdPanelText(const LcdDisplay& lcd) {
  std::string edge;
  for (int i = 0; i < LcdDisplay::kColumns; i++) pc::AppendUtf8(edge, U'─');
  std::vector<std::string> lines;
  lines.push_back("┌" + edge + "┐");
  for (int row = 1; row <= LcdDisplay::kRows; row++) {
    lines.push_back("│" + devices::LcdRowText(lcd, row) + "│");
  }
  lines.push_back("└" + edge + "┘");
  return lines;
}

LcdPanel::LcdPanel(const LcdDisplay& lcd, int top, int left) : lcd_(lcd), win_(newwin(kHeight, kWidth, top, left)) {}

LcdPanel::~LcdPanel() {
  if (win_) delwin(win_);
}

void LcdPanel::MoveTo(int top, int left) {
  if (!win_) return;
  mvwin(win_, top, left);
  // Forces the next Update to draw at the new place even though the revision is unchanged.
  drawn_ = false;
}

bool LcdPanel::Update() {
  if (!win_ || (drawn_ && revision_ == lcd_.revision())) return false;
  Draw();
  wnoutrefresh(win_);
  drawn_ = true;
  revision_ = lcd_.revision();
  return true;
}

void LcdPanel::Draw() {
  box_set(win_, WACS_VLINE, WACS_HLINE);
  // A dark backlight leaves the characters barely legible.
  const attr_t base = lcd_.backlight() ? A_NORMAL : A_DIM;
  // Display positions count from 1, so row 1, column 1 lands just inside the border at 0.
  for (int row = 1; row <= LcdDisplay::kRows; row++) {
    for (int c = 1; c <= LcdDisplay::kColumns; c++) {
      attr_t attr = base;
      if (row == lcd_.cursor_row() && c == lcd_.cursor_column()) {
        if (lcd_.underline_cursor()) attr |= A_UNDERLINE;
        // Added to the underline, so both cursor forms can show on one cell.
        if (lcd_.block_cursor()) attr |= A_REVERSE | A_BLINK;
      }
      PutCell(win_, row, c, LcdCodePoint(lcd_, lcd_.CharAt(c, row)), attr);
    }
  }
}

}  // namespace host
