// The display adapter: what attribute bit 7 means (blinking or bright backgrounds) and
// the shape of the text cursor. Talks to the BIOS and the adapter's ports directly.
#pragma once

#include <cstdint>

// Mode-control register values with blinking off, by BIOS video mode 0-3, and 4 for
// the monochrome adapter. Bit 5 (0x20) is the blink enable.
extern const uint8_t ModeControlValues[5];

enum CursorKind : int8_t { CursorHidden = 0, CursorNormal = 1, CursorBlock = 2, CursorHalf = 3 };

// Cursor shapes by CursorKind, as int 10h AH=01h takes them in CX: first scan line in
// the high byte, last in the low byte. Filled for the adapter by InitCursorShapes.
extern uint16_t CursorShapes[4];

bool IsColourAdapter();
bool IsEgaOrBetter();
// Attribute bit 7 blinks (true) or selects the bright half of the backgrounds (false).
void SetBlink(bool on);
void SetCursorShape(uint16_t shape);
void SetCursor(CursorKind kind);
void InitCursorShapes();
