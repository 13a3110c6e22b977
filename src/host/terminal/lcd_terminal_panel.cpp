#include "host/terminal/lcd_terminal_panel.h"

namespace host {

bool LcdTerminalPanel::Draw(CellSink&, int top, int left, bool full) {
  // Its place under or beside the screen stays blank until the program has written to
  // the display: a run on the screen alone shows no empty frame.
  if (!WantsShowing()) return false;
  // The display draws itself in a window of its own on the terminal's curses screen.
  if (!panel_) {
    panel_ = std::make_unique<LcdPanel>(lcd_, top, left);
  } else if (top != top_ || left != left_) {
    panel_->MoveTo(top, left);
  }
  top_ = top;
  left_ = left;
  if (full) panel_->Invalidate();
  return panel_->Update();
}

}  // namespace host
