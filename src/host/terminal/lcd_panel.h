// The 4x20 display drawn in the terminal: a frame and the display's characters, with
// user-defined glyphs shown by their shape. Also as plain text, for dumps and tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "devices/lcd_display.h"
#include "devices/lcd_text.h"

typedef struct _win_st WINDOW;

namespace host {

using devices::GlyphCodePoint;
using devices::LcdCodePoint;
// The panel as text, UTF-8: the frame's top, the four rows, its bottom.
std::vector<std::string> LcdPanelText(const devices::LcdDisplay& lcd);

class LcdPanel {
 public:
  static constexpr int kHeight = devices::LcdDisplay::kRows + 2;
  static constexpr int kWidth = devices::LcdDisplay::kColumns + 2;

  // A window at (top, left) of the current curses screen.
  LcdPanel(const devices::LcdDisplay& lcd, int top, int left);
  ~LcdPanel();
  LcdPanel(const LcdPanel&) = delete;
  LcdPanel& operator=(const LcdPanel&) = delete;

  void MoveTo(int top, int left);
  // Draws the panel into the virtual screen when the display changed since the last
  // time (or after Invalidate); the caller's doupdate() puts it on the terminal.
  bool Update();
  // The terminal was cleared or resized: draw everything at the next Update.
  void Invalidate() { drawn_ = false; }
  WINDOW* window() const { return win_; }

 private:
  void Draw();

  const devices::LcdDisplay& lcd_;
  WINDOW* win_ = nullptr;
  bool drawn_ = false;
  uint64_t revision_ = 0;
};

}  // namespace host
