/*
 * Builds the display's commands and sends them byte by byte to LcdPort. A command is the prefix, a
 * letter and then its arguments, so nothing else may be written to the port in between.
 */
#include "lcd/lcd.h"

#include "base/settings.h"
#include "serial/serial.h"

const uint8_t GlyphLeftRows[GlyphPixelRows] = {2, 6, 14, 30, 14, 6, 2, 0};
// In binary the rows grow from 01000 to 01111 and shrink again, a triangle pointing right.
const uint8_t GlyphRightRows[GlyphPixelRows] = {8, 12, 14, 15, 14, 12, 8, 0};

namespace {

void SendCommand(uint8_t letter) {
  SerialWriteChar(LcdPort, LcdCommandPrefix);
  SerialWriteChar(LcdPort, letter);
}

void DefineGlyph(uint8_t code, const uint8_t rows[GlyphPixelRows]) {
  SendCommand('N');
  SerialWriteChar(LcdPort, code);
  for (int i = 0; i < GlyphPixelRows; i++) SerialWriteChar(LcdPort, rows[i]);
}

}  // namespace

void LcdWrite(PortIndex port, const Str255& text) {
  // Characters count from 1. They go out unfiltered, so a byte of 254 in the text would start a
  // command.
  for (int i = 1; i <= text.Length(); i++) SerialWriteChar(port, text[i]);
}

void LcdClear() { SendCommand('X'); }

void LcdGotoXY(uint8_t column, uint8_t row) {
  // The column goes before the row.
  SendCommand('G');
  SerialWriteChar(LcdPort, column);
  SerialWriteChar(LcdPort, row);
}

void LcdPutChar(uint8_t column, uint8_t row, uint8_t c) {
  LcdGotoXY(column, row);
  SerialWriteChar(LcdPort, c);
}

void LcdUnderlineCursor(bool on) { SendCommand(on ? 'J' : 'K'); }

void LcdBlockCursor(bool on) { SendCommand(on ? 'S' : 'T'); }

void LcdDefineGlyphs() {
  DefineGlyph(GlyphLeft, GlyphLeftRows);
  DefineGlyph(GlyphRight, GlyphRightRows);
}
