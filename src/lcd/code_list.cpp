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
  int s = 1, r = 1, b = n < 4 ? n : 4;
  bool running = true, redraw = true;
  while (running) {
    PollInput();
    if (SelectGiven()) {
      if (s >= 1 && s <= n) {
        describe(CodeText(s));
        LcdClear();
        redraw = true;
      } else if (s == n + 1) {
        running = false;
      }
    }
    if (CancelGiven()) running = false;
    if (UpGiven()) {
      if (r == 1) {
        if (s > 1) {
          b--;
          s--;
          redraw = true;
        }
      } else {
        s--;
        MarkAt(r, ' ');
        r--;
        MarkAt(r, GlyphRight);
      }
    }
    if (DownGiven()) {
      if (r == 4) {
        if (n + 1 > s && n + 1 > 4) {
          b++;
          s++;
          redraw = true;
        }
      } else if (n + 1 > s) {
        s++;
        MarkAt(r, ' ');
        r++;
        MarkAt(r, GlyphRight);
      }
    }
    if (redraw) {
      int top = b - 4 < 0 ? 0 : b - 4;
      for (int i = 1; i <= 4; i++) {
        MarkAt(i, i == r ? GlyphRight : ' ');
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
