/*
 * Turns 80x25 text memory into characters and styles and sends a sink just the cells that differ
 * from a shadow of what it shows. Render first compares memory and adapter state with the last
 * pass and stops when nothing changed, then walks the cells, and places the cursor last because
 * writing cells moves it.
 */
#include "host/terminal/cell_renderer.h"

#include <cstring>

#include "pc/cp437.h"
#include "pc/video.h"

namespace host {

CellStyle StyleOf(uint8_t attr, bool blink, bool mono) {
  CellStyle style;
  style.blink = blink && (attr & 0x80);
  if (!mono) {
    style.fg = attr & 0x0F;
    // Blinking takes bit 7 away from the background: 0x9F is a blinking 15 on 1, or a steady 15 on
    // 9 when blink is off.
    style.bg = static_cast<uint8_t>(blink ? (attr >> 4) & 0x07 : attr >> 4);
    return style;
  }
  const uint8_t bright = (attr & 0x08) ? 15 : 7;
  // The mask drops the bright and blink bits, so 0x78 is reverse video just as 0x70 is, while 0x09
  // falls through to a bright underline.
  switch (attr & 0x77) {
    case 0x00:  // invisible
      style.fg = style.bg = 0;
      break;
    case 0x70:  // reverse video
      style.fg = 0;
      style.bg = 7;
      break;
    default:
      style.fg = bright;
      style.bg = 0;
      style.underline = (attr & 0x07) == 0x01;
      break;
  }
  return style;
}

CursorLook LookOf(uint16_t shape, bool hidden) {
  if (hidden) return CursorLook::kHidden;
  // The high byte holds the first scan line and the low byte the last: 0x0607 spans 1 and looks
  // normal, 0x0007 spans 7 and is a block.
  int start = (shape >> 8) & 0x1F, end = shape & 0x1F;
  return end - start >= 3 ? CursorLook::kBlock : CursorLook::kNormal;
}

bool ScreenRenderer::Render(CellSink& sink, int top, int left, int first_row, int rows, int columns) {
  const uint8_t* t = video_.text();
  const bool blink = video_.blink(), mono = video_.mono();
  const uint16_t shape = video_.cursor_shape();
  const bool hidden = video_.cursor_hidden();
  if (valid_ && blink == rendered_blink_ && mono == rendered_mono_ && shape == rendered_shape_ &&
      hidden == rendered_hidden_ && first_row == rendered_first_row_ && rows == rendered_rows_ &&
      columns == rendered_columns_ && video_.cursor_row() == cursor_row_ && video_.cursor_column() == cursor_column_ &&
      std::memcmp(t, rendered_, sizeof rendered_) == 0) {
    return false;
  }
  std::memcpy(rendered_, t, sizeof rendered_);
  rendered_blink_ = blink;
  rendered_mono_ = mono;
  rendered_shape_ = shape;
  rendered_hidden_ = hidden;
  rendered_first_row_ = first_row;
  rendered_rows_ = rows;
  rendered_columns_ = columns;
  bool any = false;
  for (int y = first_row; y < first_row + rows && y < 25; y++) {
    for (int x = 0; x < columns && x < 80; x++) {
      const uint8_t* cell = t + (y * 80 + x) * 2;
      Shown now{pc::kCp437[cell[0]], StyleOf(cell[1], blink, mono)};
      Shown& was = shown_[y][x];
      // The shadow is indexed by screen cell, not by place in the sink, so a caller that changes
      // top, left or first_row needs Invalidate first.
      if (valid_ && was.ch == now.ch && was.style == now.style) continue;
      was = now;
      sink.Put(top + y - first_row, left + x, now.ch, now.style);
      any = true;
    }
  }
  const int row = video_.cursor_row() < 25 ? video_.cursor_row() : 24;
  const int column = video_.cursor_column() < 80 ? video_.cursor_column() : 79;
  const bool outside = row < first_row || row >= first_row + rows || column >= columns;
  const CursorLook look = outside ? CursorLook::kHidden : LookOf(video_.cursor_shape(), video_.cursor_hidden());
  if (!valid_ || any || row != cursor_row_ || column != cursor_column_ || look != cursor_look_) {
    // After cells went out the terminal's cursor stands after the last one.
    cursor_row_ = row;
    cursor_column_ = column;
    cursor_look_ = look;
    sink.PlaceCursor(outside ? top : top + row - first_row, outside ? left : left + column, look);
    any = true;
  }
  valid_ = true;
  return any;
}

}  // namespace host
