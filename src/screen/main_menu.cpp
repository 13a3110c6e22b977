/*
 * Paints the title bar and a three-entry menu, then loops until the entry without a procedure, or
 * a cancel, ends it. The outer loop lights the selected entry; the inner one polls input and moves
 * the highlight until something is chosen. A chosen procedure runs with the menu's window still
 * open, so it must leave the screen, the console window and the save stack as it found them.
 */
#include "screen/main_menu.h"

#include "input/events.h"
#include "pc/api.h"
#include "screen/save_stack.h"
#include "screen/window.h"

namespace {

// Bit 7 is set in all three attributes: they count on bright backgrounds and would flash with
// blinking on.
constexpr uint8_t kBackgroundAttr = 0x97;
constexpr uint8_t kMenuAttr = 0xF0;
constexpr uint8_t kHighlightAttr = 0x8F;

const char* const kTitleBar = "                                Quivelan V0.96                                  ";

// The entries, on menu rows 2 to 4.
constexpr int kFirstEntryRow = 2;
constexpr int kLastEntryRow = 4;

struct MenuEntry {
  const char* caption;
  void (*procedure)();  // null: the entry ends the menu
};

void WriteEntry(const MenuEntry* entries, int row, uint8_t attr) {
  pc::SetTextAttr(attr);
  pc::GotoXY(2, static_cast<uint8_t>(row));
  pc::WriteText(entries[row - kFirstEntryRow].caption);
}

}  // namespace

void ScreenMainMenu(void (*read_codes)(), void (*clear_codes)()) {
  // Captions are padded to 20 characters, the inside of the frame (51 - 29 - 2), so the highlight
  // covers the full row.
  const MenuEntry entries[kLastEntryRow - kFirstEntryRow + 1] = {
      {"Read Trouble Codes  ", read_codes},
      {"Clear Trouble Codes ", clear_codes},
      {"Quit                ", nullptr},
  };
  pc::SetTextAttr(kBackgroundAttr);
  pc::ClrScr();
  pc::GotoXY(1, 1);
  pc::SetTextAttr(kMenuAttr);
  pc::WriteText(kTitleBar);

  DrawFramedWindow(SingleFrame, 29, 11, 51, 16, "Menu", 0, 15);
  int selected = kFirstEntryRow;
  for (int row = kFirstEntryRow + 1; row <= kLastEntryRow; row++) WriteEntry(entries, row, kMenuAttr);

  bool quit = false;
  while (!quit) {
    WriteEntry(entries, selected, kHighlightAttr);
    bool chosen = false;
    while (!chosen) {
      PollInput();
      if (UpGiven()) {
        // On the first row nothing moves, and the two writes just repeat row 3 plain and row 2
        // lit.
        if (selected > kFirstEntryRow) selected--;
        WriteEntry(entries, selected + 1, kMenuAttr);
        WriteEntry(entries, selected, kHighlightAttr);
      }
      if (DownGiven()) {
        if (selected < kLastEntryRow) selected++;
        WriteEntry(entries, selected - 1, kMenuAttr);
        WriteEntry(entries, selected, kHighlightAttr);
      }
      if (CancelGiven()) {
        chosen = true;
        quit = true;
      }
      if (SelectGiven()) {
        chosen = true;
        const MenuEntry& entry = entries[selected - kFirstEntryRow];
        if (entry.procedure) {
          entry.procedure();
        } else {
          quit = true;
        }
      }
    }
  }
  RestoreWindow();
}
