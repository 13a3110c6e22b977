// The 4x20 serial display's command bytes. Nothing is read back from it; it is driven
// by writes alone. Columns 1 to 20, rows 1 to 4, row 1 at the top.
#pragma once

#include <cstdint>

#include "base/str255.h"
#include "base/types.h"

// The display's size.
constexpr int LcdRows = 4;
constexpr int LcdColumns = 20;
// Menus, lists and boxes keep column 1 for their mark; what they show starts after it.
constexpr uint8_t LcdMarkColumn = 1;
constexpr uint8_t LcdTextColumn = 2;

// Character codes of the two custom glyphs that LcdDefineGlyphs loads.
constexpr uint8_t GlyphLeft = 0;
constexpr uint8_t GlyphRight = 1;

// Every byte after this one, up to the command's last argument, is a command.
constexpr uint8_t LcdCommandPrefix = 254;

// The glyphs' pixel rows, top to bottom, bit 4 leftmost.
constexpr int GlyphPixelRows = 8;
extern const uint8_t GlyphLeftRows[GlyphPixelRows];
extern const uint8_t GlyphRightRows[GlyphPixelRows];

void LcdWrite(PortIndex port, const Str255& text);
void LcdClear();
void LcdGotoXY(uint8_t column, uint8_t row);
// One character at a place: how the menus, lists and boxes move their marks.
void LcdPutChar(uint8_t column, uint8_t row, uint8_t c);
void LcdUnderlineCursor(bool on);
void LcdBlockCursor(bool on);
void LcdDefineGlyphs();
