#include "lcd/message_box.h"

#include "base/settings.h"
#include "base/wrap_text.h"
#include "input/events.h"
#include "lcd/lcd.h"
#include "pc/api.h"
#include "serial/serial.h"

namespace {

constexpr int kLineLength = 18;  // columns 2 to 19; column 1 is the mark's
constexpr uint8_t kButtonRow = 4;

// The box scrolls while the stick is held, so it reads the held directions.
bool UpHeldOrKey() { return ControllerState.Up == 1 || KeyScan == 71 || KeyScan == 72; }
bool DownHeldOrKey() { return ControllerState.Down == 1 || KeyScan == 79 || KeyScan == 80; }

struct Button {
  uint8_t column;  // of the left mark
  Str255 caption;
};

// A long caption would put its button before column 1 or run it past column 20 into
// the next row; the button is kept within row 4 instead, its caption cut to fit.
Button PlaceButton(int column, const Str255& caption) {
  Button b;
  b.caption = Copy(caption, 1, 18);
  const int last = 19 - b.caption.Length();
  b.column = static_cast<uint8_t>(column < 1 ? 1 : (column > last ? last : column));
  return b;
}

uint8_t RightMarkColumn(const Button& b) { return static_cast<uint8_t>(b.column + b.caption.Length() + 1); }

void DrawButton(const Button& b, bool highlighted) {
  LcdGotoXY(b.column, kButtonRow);
  SerialWriteChar(LcdPort, highlighted ? GlyphLeft : '<');
  LcdWrite(LcdPort, b.caption);
  SerialWriteChar(LcdPort, highlighted ? GlyphRight : '>');
}

void DrawMarks(const Button& b, bool highlighted) {
  LcdPutChar(b.column, kButtonRow, highlighted ? GlyphLeft : '<');
  LcdPutChar(RightMarkColumn(b), kButtonRow, highlighted ? GlyphRight : '>');
}

// The button without its marks: how a chosen button looks.
void DrawChosen(const Button& b) {
  LcdGotoXY(b.column, kButtonRow);
  SerialWriteChar(LcdPort, ' ');
  LcdWrite(LcdPort, b.caption);
  SerialWriteChar(LcdPort, ' ');
}

void WaitForTick() {
  uint32_t tick = pc::PeekL(0x40, 0x6C);
  while (pc::PeekL(0x40, 0x6C) == tick) {
  }
}

}  // namespace

int16_t LcdMessageBox(Str255 Text, bool TwoButtons, const Str255& Caption1, const Str255& Caption2,
                      int16_t DefaultButton) {
  WrapText(Text, 20);
  const int lines = Text.Length() / kLineLength;
  int line = 1;                        // the line at the mark
  int row = 1;                         // the mark's row
  int bottom = lines < 4 ? lines : 4;  // the line on row 4
  bool running = true;
  int16_t highlighted = DefaultButton;
  int16_t result = 0;
  bool redraw = lines >= 4;
  bool at_end = lines < 4;

  Button first, second;
  if (TwoButtons) {
    first = PlaceButton(8 - Caption1.Length(), Caption1);
    second = PlaceButton(Caption2.Length() + 9, Caption2);
  } else {
    first = PlaceButton(9 - Caption1.Length() / 2, Caption1);
  }

  while (running) {
    PollInput();
    if (SelectGiven()) {
      running = false;
      result = TwoButtons ? highlighted : 0;
    }
    if (CancelGiven()) {
      running = false;
      result = TwoButtons ? DefaultButton : 0;
    }
    if (UpHeldOrKey()) {
      if (row == 1) {
        if (line > 1) {
          bottom--;
          line--;
          redraw = true;
        }
      } else {
        line--;
        LcdPutChar(1, static_cast<uint8_t>(row), ' ');
        row--;
        LcdPutChar(1, static_cast<uint8_t>(row), GlyphRight);
      }
    }
    if (DownHeldOrKey()) {
      if (row == 4) {
        if (line < lines && lines > 4) {
          bottom++;
          line++;
          redraw = true;
        } else if (line == lines) {
          at_end = true;
        }
      } else if (lines >= 4) {
        line++;
        LcdPutChar(1, static_cast<uint8_t>(row), ' ');
        row++;
        LcdPutChar(1, static_cast<uint8_t>(row), GlyphRight);
      }
    }

    if (redraw) {
      for (int r = 1; r <= 4; r++) {
        LcdPutChar(1, static_cast<uint8_t>(r), r == row ? GlyphRight : ' ');
        LcdWrite(LcdPort, Copy(Text, (bottom - 4 + r - 1) * kLineLength + 1, kLineLength));
      }
      redraw = false;
    }

    if (at_end) {
      // The last page: the last three lines, or the whole of a short text, above
      // the buttons.
      const int start = lines < 4 ? 1 : (bottom - 3) * kLineLength + 1;
      LcdClear();
      for (int r = 1; r <= 3; r++) {
        LcdPutChar(1, static_cast<uint8_t>(r), ' ');
        LcdWrite(LcdPort, Copy(Text, start + (r - 1) * kLineLength, kLineLength));
      }
      if (TwoButtons) {
        DrawButton(first, DefaultButton == 1);
        DrawButton(second, DefaultButton == 2);
        running = true;
        highlighted = DefaultButton;
      } else {
        DrawButton(first, true);
      }

      while (at_end) {
        PollInput();
        if (UpHeldOrKey()) {
          if (lines >= 4) at_end = false;
          redraw = true;
        }
        if (!TwoButtons) {
          if (SelectGiven() || CancelGiven()) {
            at_end = false;
            running = false;
            DrawChosen(first);
          }
          continue;
        }
        if (SelectGiven()) {
          at_end = false;
          running = false;
          DrawChosen(highlighted == 1 ? first : second);
          result = highlighted;
        }
        if (CancelGiven()) {
          at_end = false;
          running = false;
          result = DefaultButton;
        }
        if (LeftGiven()) {
          highlighted = 1;
          DrawMarks(first, true);
          DrawMarks(second, false);
        }
        if (RightGiven()) {
          highlighted = 2;
          DrawMarks(first, false);
          DrawMarks(second, true);
        }
      }
    }

    WaitForTick();
  }
  return result;
}
