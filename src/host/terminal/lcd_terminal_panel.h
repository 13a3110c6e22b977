// The built-in 4x20 display as a panel of the terminal, beside or below the screen;
// the terminal leaves line output for it once the program has sent the display
// anything, so that a run on the display alone shows it and takes keys.
#pragma once

#include <cstdint>
#include <memory>

#include "host/terminal/cell_renderer.h"
#include "host/terminal/lcd_panel.h"

namespace host {

class LcdTerminalPanel : public Panel {
 public:
  explicit LcdTerminalPanel(const devices::LcdDisplay& lcd) : lcd_(lcd), revision_at_start_(lcd.revision()) {}
  int rows() const override { return LcdPanel::kHeight; }
  int columns() const override { return LcdPanel::kWidth; }
  bool WantsShowing() const override { return lcd_.revision() != revision_at_start_; }
  bool Draw(CellSink& sink, int top, int left, bool full) override;
  void Release() override { panel_.reset(); }

 private:
  const devices::LcdDisplay& lcd_;
  uint64_t revision_at_start_;
  std::unique_ptr<LcdPanel> panel_;
  int top_ = -1, left_ = -1;
};

}  // namespace host
