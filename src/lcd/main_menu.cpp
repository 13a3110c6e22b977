#include "lcd/main_menu.h"

#include "base/settings.h"
#include "input/events.h"
#include "lcd/lcd.h"

namespace {

void MarkAt(int row, uint8_t mark) { LcdPutChar(1, static_cast<uint8_t>(row), mark); }

}  // namespace

void LcdMainMenu(void (*read_codes)(), void (*clear_codes)()) {
  bool ended = false;
  while (!ended) {
    LcdClear();
    LcdGotoXY(1, 1);
    LcdWrite(LcdPort, "   [OBD-II Menu]");
    int row = 2;
    LcdGotoXY(2, 2);
    LcdWrite(LcdPort, "Read Trouble Codes");
    LcdGotoXY(2, 3);
    LcdWrite(LcdPort, "Clear Codes");
    LcdGotoXY(2, 4);
    LcdWrite(LcdPort, "Quit");
    MarkAt(2, GlyphRight);

    bool acted = false;
    while (!acted) {
      PollInput();
      if (UpGiven()) {
        if (row > 2) row--;
        MarkAt(row + 1, ' ');
        MarkAt(row, GlyphRight);
      }
      if (DownGiven()) {
        if (row < 4) row++;
        MarkAt(row - 1, ' ');
        MarkAt(row, GlyphRight);
      }
      if (CancelGiven()) {
        acted = true;
        ended = true;
      }
      if (SelectGiven()) {
        acted = true;
        if (row == 2) read_codes();
        if (row == 3) clear_codes();
        if (row == 4) ended = true;
      }
    }
  }
}
