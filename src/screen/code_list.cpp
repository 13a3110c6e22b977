#include "screen/code_list.h"

#include "base/globals.h"
#include "dtc/dtc.h"
#include "input/events.h"
#include "pc/api.h"
#include "screen/save_stack.h"
#include "screen/window.h"

namespace {

constexpr uint8_t kListAttr = 0xB0;
constexpr uint8_t kHighlightAttr = 0x8F;
// Rows of entries the 25-row screen has room for: 21 codes and "Done".
constexpr int kMaxShown = 22;

QV_GLOBAL Str255 Codes;
QV_GLOBAL int CodeCount;
QV_GLOBAL int FirstShown;  // entry shown on the list's first row, 0-based

// Entry k (0-based): code k + 1, or "Done" after the last code; each formed afresh
// from the codes every time it is written.
Str255 EntryText(int k) {
  if (k == CodeCount) return "Done";
  return FormatTroubleCode(Copy(Codes, 4 * k + 1, 4));
}

void WriteEntry(int k, uint8_t attr) {
  pc::SetTextAttr(attr);
  pc::GotoXY(2, static_cast<uint8_t>(k - FirstShown + 2));
  pc::WriteText(EntryText(k));
}

// After a scroll every row shows another entry: clear it first, as "Done" is shorter
// than a code.
void RedrawShown(int selected) {
  for (int k = FirstShown; k < FirstShown + kMaxShown; k++) {
    pc::SetTextAttr(kListAttr);
    pc::GotoXY(2, static_cast<uint8_t>(k - FirstShown + 2));
    pc::WriteText("     ");
    WriteEntry(k, k == selected ? kHighlightAttr : kListAttr);
  }
}

}  // namespace

void ScreenCodeList(const Str255& codes, void (*describe)(const Str255& code)) {
  Codes = codes;
  CodeCount = Codes.Length() / 4;
  FirstShown = 0;
  int shown = CodeCount + 1 < kMaxShown ? CodeCount + 1 : kMaxShown;
  int y1 = 11 - (shown - 1) / 2;
  DrawFramedWindow(DoubleFrame, 29, static_cast<int16_t>(y1), 51, static_cast<int16_t>(y1 + shown + 2), "Trouble Codes",
                   0, 11);

  // Entries are numbered from 0 here: entry k stands on window row k + 2.
  int selected = 0;
  for (int k = 1; k < shown; k++) WriteEntry(k, kListAttr);

  bool done = false;
  while (!done) {
    WriteEntry(selected, kHighlightAttr);
    bool chosen = false;
    while (!chosen) {
      PollInput();
      if (UpGiven()) {
        if (selected > 0) {
          selected--;
          if (selected < FirstShown) {
            FirstShown--;
            RedrawShown(selected);
          } else {
            WriteEntry(selected + 1, kListAttr);
            WriteEntry(selected, kHighlightAttr);
          }
        }
      }
      if (DownGiven()) {
        if (selected < CodeCount) {
          selected++;
          if (selected >= FirstShown + kMaxShown) {
            FirstShown++;
            RedrawShown(selected);
          } else {
            WriteEntry(selected - 1, kListAttr);
            WriteEntry(selected, kHighlightAttr);
          }
        }
      }
      if (CancelGiven()) {
        chosen = true;
        done = true;
      }
      if (SelectGiven()) {
        chosen = true;
        if (selected < CodeCount) {
          describe(EntryText(selected));
        } else {
          done = true;
        }
      }
    }
  }
  RestoreWindow();
}
