#include "screen/main_menu.h"

#include "input/events.h"
#include "pc/api.h"
#include "screen/save_stack.h"
#include "screen/window.h"

namespace {

constexpr uint8_t kBackgroundAttr = 0x97;
constexpr uint8_t kMenuAttr = 0xF0;
constexpr uint8_t kHighlightAttr = 0x8F;

const char* const kTitleBar = "                                Quivelan V0.96                                  ";

// The entries by the menu row that shows them; rows 2 to 4.
const char* const kEntries[5] = {nullptr, nullptr, "Read Trouble Codes  ", "Clear Trouble Codes ",
                                 "Quit                "};

void WriteEntry(int row, uint8_t attr) {
  pc::SetTextAttr(attr);
  pc::GotoXY(2, static_cast<uint8_t>(row));
  pc::WriteText(kEntries[row]);
}

}  // namespace

void ScreenMainMenu(void (*read_codes)(), void (*clear_codes)()) {
  pc::SetTextAttr(kBackgroundAttr);
  pc::ClrScr();
  pc::GotoXY(1, 1);
  pc::SetTextAttr(kMenuAttr);
  pc::WriteText(kTitleBar);

  DrawFramedWindow(SingleFrame, 29, 11, 51, 16, "Menu", 0, 15);
  int selected = 2;
  WriteEntry(3, kMenuAttr);
  WriteEntry(4, kMenuAttr);

  bool quit = false;
  while (!quit) {
    WriteEntry(selected, kHighlightAttr);
    bool chosen = false;
    while (!chosen) {
      PollInput();
      if (UpGiven()) {
        if (selected > 2) selected--;
        WriteEntry(selected + 1, kMenuAttr);
        WriteEntry(selected, kHighlightAttr);
      }
      if (DownGiven()) {
        if (selected < 4) selected++;
        WriteEntry(selected - 1, kMenuAttr);
        WriteEntry(selected, kHighlightAttr);
      }
      if (CancelGiven()) {
        chosen = true;
        quit = true;
      }
      if (SelectGiven()) {
        chosen = true;
        if (selected == 2) read_codes();
        if (selected == 3) clear_codes();
        if (selected == 4) quit = true;
      }
    }
  }
  RestoreWindow();
}
