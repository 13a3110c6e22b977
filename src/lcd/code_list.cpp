/*
 * Runs a scrolling list of trouble codes with a closing Done entry. Three numbers hold the
 * position: entry is the item chosen, row the display row of its mark, and bottom the item on the
 * last row once the list scrolls. Moves inside the window redraw two marks; moves past its edge
 * shift bottom and redraw all four rows.
 */
#include "lcd/code_list.h"

#include "base/globals.h"
#include "base/settings.h"
#include "dtc/dtc.h"
#include "input/events.h"
#include "lcd/lcd.h"

namespace {

void MarkAt(int row, uint8_t mark) { LcdPutChar(LcdMarkColumn, static_cast<uint8_t>(row), mark); }

QV_GLOBAL Str255 Codes;
constexpr int kCodeLength = 4;  // of a raw code in the list: four hex digits

// Entry 2 starts at character 4 * 1 + 1 = 5.
Str255 CodeText(int k) { return FormatTroubleCode(Copy(Codes, kCodeLength * (k - 1) + 1, kCodeLength)); }

}  // namespace

void LcdCodeList(const Str255& codes, void (*describe)(const Str255& code)) {
  Codes = codes;
  LcdClear();
  int n = Codes.Length() / kCodeLength;
  int entry = 1, row = 1, bottom = n < LcdRows ? n : LcdRows;
  bool running = true, redraw = true;
  while (running) {
    PollInput();
    if (SelectGiven()) {
      // Without codes n is 0, so entry 1 is Done and Select closes the list.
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
      if (row == LcdRows) {
        // Done counts as entry n + 1. With four codes, Down on the fourth makes bottom and entry
        // 5, and row 4 shows Done.
        if (n + 1 > entry && n + 1 > LcdRows) {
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
      // The number of items above the window: bottom 6 gives 2, so the rows show items 3 to 6.
      int top = bottom - LcdRows < 0 ? 0 : bottom - LcdRows;
      for (int i = 1; i <= LcdRows; i++) {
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
