/*
 * Draws the menu and moves a mark over its entries until one is chosen or the menu is cancelled.
 * The outer loop draws the whole screen once per choice; the inner one polls and redraws just the
 * marks. An entry's procedure runs inside the inner loop, so the menu takes no input until it
 * returns.
 */
#include "lcd/main_menu.h"

#include "base/settings.h"
#include "input/events.h"
#include "lcd/lcd.h"

namespace {

// The title on the first row, an entry on each row below it.
constexpr uint8_t kTitleRow = 1;
constexpr int kFirstEntryRow = kTitleRow + 1;
constexpr int kLastEntryRow = LcdRows;

struct MenuEntry {
  const char* caption;
  void (*procedure)();  // null: the entry ends the menu
};

void MarkAt(int row, uint8_t mark) { LcdPutChar(LcdMarkColumn, static_cast<uint8_t>(row), mark); }

}  // namespace

void LcdMainMenu(void (*read_codes)(), void (*clear_codes)()) {
  // One entry per row from 2 to 4, so the array's size follows the display's.
  const MenuEntry entries[kLastEntryRow - kFirstEntryRow + 1] = {
      {"Read Trouble Codes", read_codes},
      {"Clear Codes", clear_codes},
      {"Quit", nullptr},
  };
  bool ended = false;
  while (!ended) {
    LcdClear();
    LcdGotoXY(1, kTitleRow);
    LcdWrite(LcdPort, "   [OBD-II Menu]");
    // Set on each drawing, so the mark is back on the first entry after a procedure has run.
    int row = kFirstEntryRow;
    for (int entry_row = kFirstEntryRow; entry_row <= kLastEntryRow; entry_row++) {
      LcdGotoXY(LcdTextColumn, static_cast<uint8_t>(entry_row));
      LcdWrite(LcdPort, entries[entry_row - kFirstEntryRow].caption);
    }
    MarkAt(kFirstEntryRow, GlyphRight);

    bool acted = false;
    while (!acted) {
      PollInput();
      if (UpGiven()) {
        if (row > kFirstEntryRow) row--;
        // On the top entry row stays 2: the blank goes to row 3, which has no mark, and the mark
        // is redrawn in place.
        MarkAt(row + 1, ' ');
        MarkAt(row, GlyphRight);
      }
      if (DownGiven()) {
        if (row < kLastEntryRow) row++;
        MarkAt(row - 1, ' ');
        MarkAt(row, GlyphRight);
      }
      if (CancelGiven()) {
        acted = true;
        ended = true;
      }
      if (SelectGiven()) {
        acted = true;
        // Row 3 gives index 1, Clear Codes.
        const MenuEntry& entry = entries[row - kFirstEntryRow];
        if (entry.procedure) {
          entry.procedure();
        } else {
          ended = true;
        }
      }
    }
  }
}
