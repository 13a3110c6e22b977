// The screen as cells for a terminal: video memory turned into characters and styles,
// and a shadow of what the terminal shows, so that only changed cells are sent.
#pragma once

#include <cstdint>

namespace pc {
class Video;
}

namespace host {

// A cell's look, as the adapter means its attribute: PC colours 0-15.
struct CellStyle {
  uint8_t fg = 7, bg = 0;
  bool blink = false;
  bool underline = false;  // the monochrome adapter's underline attribute
  bool operator==(const CellStyle&) const = default;
};

enum class CursorLook : uint8_t { kHidden, kNormal, kBlock };

// Where the cells go: a terminal, or a test's memory.
class CellSink {
 public:
  virtual ~CellSink() = default;
  virtual void Put(int row, int column, char32_t ch, const CellStyle& style) = 0;
  virtual void PlaceCursor(int row, int column, CursorLook look) = 0;
  // Everything put since the last flush goes out.
  virtual void Flush() = 0;
};

// Something else shown beside or below the 80x25 screen (the LCD panel). It draws
// after the screen's cells are staged and before the terminal is updated, through the
// sink or in curses windows of its own on the terminal's curses screen.
class Panel {
 public:
  virtual ~Panel() = default;
  virtual int rows() const = 0;
  virtual int columns() const = 0;
  // The panel has something to show: the terminal leaves line output for it, as for a
  // program that takes the screen.
  virtual bool WantsShowing() const { return false; }
  // Puts the cells that changed since the last call, all of them when `full`, at
  // (top, left) of the terminal; true when it put any.
  virtual bool Draw(CellSink& sink, int top, int left, bool full) = 0;
  // The terminal's curses screen is about to end: windows of the panel's own must go.
  virtual void Release() {}
};

// Attribute bit 7 is blink or a bright background by the adapter's blink state; the
// monochrome adapter knows only underline, bright, reverse and invisible.
CellStyle StyleOf(uint8_t attr, bool blink, bool mono);
CursorLook LookOf(uint16_t shape, bool hidden);

class ScreenRenderer {
 public:
  explicit ScreenRenderer(pc::Video& video) : video_(video) {}
  // Puts the cells that differ from what the sink shows and the cursor if it moved;
  // true when anything was put. The caller flushes.
  bool Render(CellSink& sink, int top = 0, int left = 0) { return Render(sink, top, left, 0, 25, 80); }
  // Only `rows` rows from `first_row` and the first `columns` columns, for a terminal
  // that cannot hold all of them; a cursor outside them is hidden.
  bool Render(CellSink& sink, int top, int left, int first_row, int rows, int columns);
  // The terminal was cleared or is unknown: the next Render puts every cell.
  void Invalidate() { valid_ = false; }

 private:
  struct Shown {
    char32_t ch;
    CellStyle style;
  };
  pc::Video& video_;
  Shown shown_[25][80]{};
  // Video memory and the adapter's state as last rendered: an unchanged screen is
  // known by one comparison, not 2,000.
  uint8_t rendered_[4000]{};
  bool rendered_blink_ = false, rendered_mono_ = false;
  int rendered_first_row_ = -1, rendered_rows_ = 0, rendered_columns_ = 0;
  uint16_t rendered_shape_ = 0;
  bool rendered_hidden_ = false;
  int cursor_row_ = -1, cursor_column_ = -1;
  CursorLook cursor_look_ = CursorLook::kNormal;
  bool valid_ = false;
};

}  // namespace host
