#include "devices/lcd_text.h"

#include <array>

#include "pc/cp437.h"
#include "pc/machine.h"

namespace devices {

namespace {

// Quarter blocks by the quarters they fill: 1 top left, 2 top right, 4 bottom left,
// 8 bottom right.
constexpr char32_t kQuarterBlocks[16] = {U' ', U'▘', U'▝', U'▀', U'▖', U'▌', U'▞', U'▛',
                                         U'▗', U'▚', U'▐', U'▜', U'▄', U'▙', U'▟', U'█'};

// The character ROM's upper quarter: Greek letters and signs. Its three ideographs are
// two columns wide in a terminal; they would push the row out of the frame.
constexpr char32_t kRomE0[32] = {U'α', U'ä', U'β', U'ε', U'μ', U'σ', U'ρ', U'g', U'√', U'¹', U'j',
                                 U'ˣ', U'¢', U'£', U'ñ', U'ö', U'p', U'q', U'θ', U'∞', U'Ω', U'ü',
                                 U'Σ', U'π', U'x', U'y', U'?', U'?', U'?', U'÷', U' ', U'█'};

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

std::string LcdRowText(const LcdDisplay& lcd, int row) {
  std::string text;
  for (int c = 1; c <= LcdDisplay::kColumns; c++) pc::AppendUtf8(text, LcdCodePoint(lcd, lcd.CharAt(c, row)));
  return text;
}

const LcdDisplay* WrittenDisplay(pc::Machine& machine, int com) {
  auto* lcd = dynamic_cast<const LcdDisplay*>(machine.uart(com).device());
  return lcd && lcd->line_characters() > 0 ? lcd : nullptr;
}

std::string DisplayDump(pc::Machine& machine) {
  std::string out;
  for (int com = 0; com < 2; com++) {
    const LcdDisplay* lcd = WrittenDisplay(machine, com);
    if (!lcd) continue;
    out += "\nlcd COM" + std::to_string(com + 1) + "\n";
    for (int row = 1; row <= LcdDisplay::kRows; row++) out += LcdRowText(*lcd, row) + "\n";
  }
  return out;
}

}  // namespace devices
