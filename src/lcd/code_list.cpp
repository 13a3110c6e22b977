#include "lcd/code_list.h"

#include "base/globals.h"
#include "base/settings.h"
#include "dtc/dtc.h"
#include "input/events.h"
#include "lcd/lcd.h"

namespace {

void MarkAt(int row, uint8_t mark) { LcdPutChar(1, static_cast<uint8_t>(row), mark); }

QV_GLOBAL Str255 Codes;

Str255 CodeText(int k) { return FormatTroubleCode(Copy(Codes, 4 * k - 3, 4)); }

}  // namespace

void LcdCodeList(const Str255& codes, void (*describe)(const Str255& code)) {
  Codes = codes;
  LcdClear();
  int n = Codes.Length() / 4;
  int entry = 1, row = 1, bottom = n < 4 ? n : 4;
  bool running = true, redraw = true;
  while (running) {
    PollInput();
    if (SelectGiven()) {
      if (entry >= 1 && entry <= n) {
        describe(CodeText(entry));
        LcdClear();
        redraw = true;
      } else if (entry == n + 1) {
        running = false;
      }
    }
    if (CancelGiven()) running = false;
    if (UpGiven()) {
      if (row == 1) {
        if (entry > 1) {
          bottom--;
          entry--;
          redraw = true;
        }
      } else {
        entry--;
        MarkAt(row, ' ');
        row--;
        MarkAt(row, GlyphRight);
      }
    }
    if (DownGiven()) {
      if (row == 4) {
        if (n + 1 > entry && n + 1 > 4) {
          bottom++;
          entry++;
          redraw = true;
        }
      } else if (n + 1 > entry) {
        entry++;
        MarkAt(row, ' ');
        row++;
        MarkAt(row, GlyphRight);
      }
    }
    if (redraw) {
      int top = bottom - 4 < 0 ? 0 : bottom - 4;
      for (int i = 1; i <= 4; i++) {
        MarkAt(i, i == row ? GlyphRight : ' ');
        if (top + i <= n) {
          LcdWrite(LcdPort, CodeText(top + i));
        } else if (top + i == n + 1) {
          LcdWrite(LcdPort, "Done ");
        }
      }
      redraw = false;
    }
  }
}
