// The 80x25 text screen as text, for tests, scripts (`dump FILE`) and
// QUIVELAN_SCREEN_DUMP. The format, one "\n" after every line:
//   lines 1-25   the characters of screen rows 1-25, 80 each, as UTF-8 (code page 437,
//                the control codes as their glyphs, so every cell is one character)
//   line 26      empty
//   lines 27-51  the attributes of rows 1-25: 80 two-digit upper-case hex numbers each,
//                no separators
//   line 52      "cursor X,Y shape SSEE shown|hidden, blink on|off, ADAPTER": the
//                cursor's column and row (1-based), its shape as int 10h AH=01h
//                takes it, whether attribute bit 7 blinks, and vga, ega, cga or mda
// Scripts and QUIVELAN_SCREEN_DUMP add the rows of a display the program has written
// to after line 52 (devices/lcd_text.h).
#pragma once

#include <string>

namespace pc {

class Video;

std::string ScreenDump(const Video& video);
// Row `row` (1-based) of the screen's characters, as in the dump.
std::string ScreenRowText(const Video& video, int row);

}  // namespace pc
