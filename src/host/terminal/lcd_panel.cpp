#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include "host/terminal/lcd_panel.h"

#include <curses.h>

#include <array>

#include "pc/cp437.h"

namespace host {

namespace {

using devices::LcdDisplay;

// Quarter blocks by the quarters they fill: 1 top left, 2 top right, 4 bottom left,
// 8 bottom right.
constexpr char32_t kQuarterBlocks[16] = {U' ', U'▘', U'▝', U'▀', U'▖', U'▌', U'▞', U'▛',
                                         U'▗', U'▚', U'▐', U'▜', U'▄', U'▙', U'▟', U'█'};

// The character ROM's upper quarter: Greek letters and signs. Its three ideographs are
// two columns wide in a terminal; they would push the row out of the frame.
constexpr char32_t kRomE0[32] = {U'α', U'ä', U'β', U'ε', U'μ', U'σ', U'ρ', U'g', U'√', U'¹', U'j',
                                 U'ˣ', U'¢', U'£', U'ñ', U'ö', U'p', U'q', U'θ', U'∞', U'Ω', U'ü',
                                 U'Σ', U'π', U'x', U'y', U'?', U'?', U'?', U'÷', U' ', U'█'};

void PutCell(WINDOW* win, int y, int x, char32_t c, attr_t attr) {
  wchar_t text[2] = {static_cast<wchar_t>(c), L'\0'};
  cchar_t cell;
  setcchar(&cell, text, attr, 0, nullptr);
  mvwadd_wch(win, y, x, &cell);
}

}  // namespace

char32_t GlyphCodePoint(const LcdDisplay::Glyph& glyph) {
  if (LcdDisplay::ShapeOf(glyph) == LcdDisplay::Shape::kArrowLeft) return U'◀';
  if (LcdDisplay::ShapeOf(glyph) == LcdDisplay::Shape::kArrowRight) return U'▶';
  // Pixels lit in each quarter: columns 0-2 and 2-4 (the middle one counts for
  // both), rows 0-3 and 4-7; twelve pixels a quarter.
  std::array<int, 4> lit{};
  for (int row = 0; row < 8; row++) {
    for (int col = 0; col < 5; col++) {
      if (!((glyph[row] >> (4 - col)) & 1)) continue;
      int bottom = row >= 4 ? 2 : 0;
      if (col <= 2) lit[bottom]++;
      if (col >= 2) lit[bottom + 1]++;
    }
  }
  int quarters = 0, most = 0;
  for (int q = 0; q < 4; q++) {
    if (lit[q] >= 4) quarters |= 1 << q;
    if (lit[q] > most) most = lit[q];
  }
  // A thin shape fills no quarter well enough; show where most of it is.
  if (quarters == 0 && most > 0) {
    for (int q = 0; q < 4; q++) {
      if (lit[q] == most) quarters |= 1 << q;
    }
  }
  return kQuarterBlocks[quarters];
}

char32_t LcdCodePoint(const LcdDisplay& lcd, uint8_t code) {
  int glyph = LcdDisplay::GlyphOf(code);
  if (glyph >= 0) return GlyphCodePoint(lcd.glyph(glyph));
  if (code == 0x5C) return U'¥';
  if (code == 0x7E) return U'→';
  if (code == 0x7F) return U'←';
  if (code >= 0x20 && code < 0x7E) return code;
  if (code >= 0xA1 && code <= 0xDF) return U'｡' + (code - 0xA1);  // half-width katakana
  if (code >= 0xE0) return kRomE0[code - 0xE0];
  return U' ';  // the ROM has nothing there
}

std::vector<std::string> LcdPanelText(const LcdDisplay& lcd) {
  std::string edge;
  for (int i = 0; i < LcdDisplay::kColumns; i++) pc::AppendUtf8(edge, U'─');
  std::vector<std::string> lines;
  lines.push_back("┌" + edge + "┐");
  for (int row = 1; row <= LcdDisplay::kRows; row++) {
    std::string line = "│";
    for (int c = 1; c <= LcdDisplay::kColumns; c++) pc::AppendUtf8(line, LcdCodePoint(lcd, lcd.CharAt(c, row)));
    lines.push_back(line + "│");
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
  for (int row = 1; row <= LcdDisplay::kRows; row++) {
    for (int c = 1; c <= LcdDisplay::kColumns; c++) {
      attr_t attr = base;
      if (row == lcd_.cursor_row() && c == lcd_.cursor_column()) {
        if (lcd_.underline_cursor()) attr |= A_UNDERLINE;
        if (lcd_.block_cursor()) attr |= A_REVERSE | A_BLINK;
      }
      PutCell(win_, row, c, LcdCodePoint(lcd_, lcd_.CharAt(c, row)), attr);
    }
  }
}

}  // namespace host
