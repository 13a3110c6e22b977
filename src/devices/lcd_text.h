// What the 4x20 display shows, as text: each character code as the code point that
// looks like it (the character ROM's, or a user glyph by its shape), one narrow
// character a cell. The terminal's panel, scripts and dumps all read it so.
#pragma once

#include <cstdint>
#include <string>

#include "devices/lcd_display.h"

namespace pc {
class Machine;
}

namespace devices {

// What a glyph bitmap looks like: the arrows the program loads as triangles, anything
// else as the block character nearest to it in quarters.
char32_t GlyphCodePoint(const LcdDisplay::Glyph& glyph);
// What a character code shows on the display, as a narrow code point.
char32_t LcdCodePoint(const LcdDisplay& lcd, uint8_t code);
// Row 1 to 4 as UTF-8, 20 characters.
std::string LcdRowText(const LcdDisplay& lcd, int row);

// The built-in display on COM line `com` (0 or 1) when it has been sent anything (so
// none in a run without /LCD); null otherwise.
const LcdDisplay* WrittenDisplay(pc::Machine& machine, int com);
// What follows a screen dump (pc/screen_dump.h) for each of them: an empty line, "lcd
// COMn", its four rows as LcdRowText gives them, each line ended by "\n".
std::string DisplayDump(pc::Machine& machine);

}  // namespace devices
