/*
 * Turns the text buffer, two bytes per cell with the character first and the attribute second,
 * into a printable dump, with one pass for characters and another for attributes.
 */
#include "pc/screen_dump.h"

#include <cstdio>
#include <string_view>

#include "pc/cp437.h"
#include "pc/video.h"

namespace pc {

namespace {
const char* AdapterName(Adapter a) {
  switch (a) {
    case Adapter::kVga: return "vga";
    case Adapter::kEga: return "ega";
    case Adapter::kCga: return "cga";
    case Adapter::kMda: return "mda";
  }
  return "?";
}
}  // namespace

std::string ScreenRowText(const Video& video, int row) {
  // Rows count from 1 and take 80 cells of two bytes, so row 2 starts at byte 160.
  const uint8_t* t = video.text() + (row - 1) * 160;
  std::string out;
  for (int x = 0; x < 80; x++) AppendUtf8(out, kCp437[t[x * 2]]);
  return out;
}

std::string ScreenDump(const Video& v) {
  std::string out;
  for (int y = 1; y <= 25; y++) out += ScreenRowText(v, y) + "\n";
  out += "\n";
  const uint8_t* t = v.text();
  char hex[3];
  for (int y = 0; y < 25; y++) {
    for (int x = 0; x < 80; x++) {
      // The + 1 picks the attribute byte: for y = 1, x = 3 the index is (80 + 3) * 2 + 1 = 167.
      std::snprintf(hex, sizeof hex, "%02X", t[(y * 80 + x) * 2 + 1]);
      out += hex;
    }
    out += "\n";
  }
  char last[96];
  std::snprintf(last, sizeof last, "cursor %d,%d shape %04X %s, blink %s, %s\n", v.cursor_column() + 1,
                v.cursor_row() + 1, v.cursor_shape(), v.cursor_hidden() ? "hidden" : "shown", v.blink() ? "on" : "off",
                AdapterName(v.adapter()));
  out += last;
  return out;
}

}  // namespace pc
