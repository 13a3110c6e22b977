#include "lcd/message_box.h"

#include "base/settings.h"
#include "base/wrap_text.h"
#include "input/events.h"
#include "input/timer_tick.h"
#include "lcd/lcd.h"
#include "pc/api.h"
#include "serial/serial.h"

namespace {

// A line of the text: columns 2 to 19; column 1 is the mark's, and the last is left
// blank, as the text is wrapped for the display's width less two.
constexpr int kLineLength = LcdColumns - 2;
// The buttons take the last row; the text of the last page stands above them.
constexpr uint8_t kButtonRow = LcdRows;
constexpr int kTextRowsAboveButtons = LcdRows - 1;
// A caption leaves room for its two marks.
constexpr int kLongestCaption = LcdColumns - 2;
// The first of two buttons ends in this column, left of the middle, and the second
// starts this far right of it and then as far again as its caption is long, as
// designed; a button alone is centred on it.
constexpr int kButtonMiddle = 9;

// The box scrolls while the stick is held, so it reads the held directions.
bool UpHeldOrKey() { return ControllerState.Up == 1 || KeyScan == pc::scan::kHome || KeyScan == pc::scan::kUp; }
bool DownHeldOrKey() { return ControllerState.Down == 1 || KeyScan == pc::scan::kEnd || KeyScan == pc::scan::kDown; }

struct Button {
  uint8_t column = 0;  // of the left mark
  Str255 caption;
};

// A long caption would put its button before column 1 or run it past column 20 into
// the next row; the button is kept within row 4 instead, its caption cut to fit.
Button PlaceButton(int column, const Str255& caption) {
  Button button;
  button.caption = Copy(caption, 1, kLongestCaption);
  const int last = LcdColumns - 1 - button.caption.Length();  // the right mark in the last column
  button.column = static_cast<uint8_t>(column < 1 ? 1 : (column > last ? last : column));
  return button;
}

uint8_t RightMarkColumn(const Button& button) {
  return static_cast<uint8_t>(button.column + button.caption.Length() + 1);
}

void DrawButton(const Button& button, bool highlighted) {
  LcdGotoXY(button.column, kButtonRow);
  SerialWriteChar(LcdPort, highlighted ? GlyphLeft : '<');
  LcdWrite(LcdPort, button.caption);
  SerialWriteChar(LcdPort, highlighted ? GlyphRight : '>');
}

void DrawMarks(const Button& button, bool highlighted) {
  LcdPutChar(button.column, kButtonRow, highlighted ? GlyphLeft : '<');
  LcdPutChar(RightMarkColumn(button), kButtonRow, highlighted ? GlyphRight : '>');
}

// The button without its marks: how a chosen button looks.
void DrawChosen(const Button& button) {
  LcdGotoXY(button.column, kButtonRow);
  SerialWriteChar(LcdPort, ' ');
  LcdWrite(LcdPort, button.caption);
  SerialWriteChar(LcdPort, ' ');
}

// One box's working state. Lines are of the wrapped text, numbered from 1; rows of the
// display show lines bottom - 3 to bottom, and the mark is at `line` on `row`.
struct Box {
  Str255 text;
  bool two_buttons;
  int16_t default_button;
  Button first, second;
  int lines;
  int line = 1;
  int row = 1;
  int bottom;
  bool running = true;
  bool redraw;
  bool at_end;  // the last page with the buttons is up
  int16_t highlighted;
  int16_t result = 0;
};

Box SetUpBox(Str255 text, bool two_buttons, const Str255& caption1, const Str255& caption2, int16_t default_button) {
  Box box;
  WrapText(text, LcdColumns);
  box.text = text;
  box.two_buttons = two_buttons;
  box.default_button = default_button;
  box.lines = text.Length() / kLineLength;
  box.bottom = box.lines < LcdRows ? box.lines : LcdRows;
  box.highlighted = default_button;
  // A text that fits goes straight to its last page.
  box.redraw = box.lines >= LcdRows;
  box.at_end = box.lines < LcdRows;
  if (two_buttons) {
    box.first = PlaceButton(kButtonMiddle - 1 - caption1.Length(), caption1);
    box.second = PlaceButton(kButtonMiddle + caption2.Length(), caption2);
  } else {
    box.first = PlaceButton(kButtonMiddle - caption1.Length() / 2, caption1);
  }
  return box;
}

// Select or Cancel while scrolling closes the box at the end of the turn.
void TakeCloseWhileScrolling(Box& box) {
  if (SelectGiven()) {
    box.running = false;
    box.result = box.two_buttons ? box.highlighted : 0;
  }
  if (CancelGiven()) {
    box.running = false;
    box.result = box.two_buttons ? box.default_button : 0;
  }
}

void MoveMark(int from_row, int to_row) {
  LcdPutChar(LcdMarkColumn, static_cast<uint8_t>(from_row), ' ');
  LcdPutChar(LcdMarkColumn, static_cast<uint8_t>(to_row), GlyphRight);
}

// On row 1 the window scrolls back a line; below it the mark moves up.
void MarkUp(Box& box) {
  if (box.row == 1) {
    if (box.line > 1) {
      box.bottom--;
      box.line--;
      box.redraw = true;
    }
  } else {
    box.line--;
    MoveMark(box.row, box.row - 1);
    box.row--;
  }
}

// On the last row the window scrolls on a line, and at the last line the last page
// comes; above it the mark moves down.
void MarkDown(Box& box) {
  if (box.row == LcdRows) {
    if (box.line < box.lines && box.lines > LcdRows) {
      box.bottom++;
      box.line++;
      box.redraw = true;
    } else if (box.line == box.lines) {
      box.at_end = true;
    }
  } else if (box.lines >= LcdRows) {
    box.line++;
    MoveMark(box.row, box.row + 1);
    box.row++;
  }
}

// Over what is there: the display is not cleared first.
void DrawWindow(const Box& box) {
  for (int row = 1; row <= LcdRows; row++) {
    LcdPutChar(LcdMarkColumn, static_cast<uint8_t>(row), row == box.row ? GlyphRight : ' ');
    LcdWrite(LcdPort, Copy(box.text, (box.bottom - LcdRows + row - 1) * kLineLength + 1, kLineLength));
  }
}

// The last three lines, or the whole of a short text, above the buttons; the default
// button highlighted each time.
void DrawLastPage(Box& box) {
  const int start = box.lines < LcdRows ? 1 : (box.bottom - kTextRowsAboveButtons) * kLineLength + 1;
  LcdClear();
  for (int row = 1; row <= kTextRowsAboveButtons; row++) {
    LcdPutChar(LcdMarkColumn, static_cast<uint8_t>(row), ' ');
    LcdWrite(LcdPort, Copy(box.text, start + (row - 1) * kLineLength, kLineLength));
  }
  if (box.two_buttons) {
    DrawButton(box.first, box.default_button == 1);
    DrawButton(box.second, box.default_button == 2);
    box.running = true;
    box.highlighted = box.default_button;
  } else {
    DrawButton(box.first, true);
  }
}

void Highlight(Box& box, int16_t button) {
  box.highlighted = button;
  DrawMarks(box.first, button == 1);
  DrawMarks(box.second, button == 2);
}

// One poll of the last page. Up goes back to scrolling, when there is anything to
// scroll; Select, Cancel, Left and Right act in that order.
void TakeButtonInput(Box& box) {
  if (UpHeldOrKey()) {
    if (box.lines >= LcdRows) box.at_end = false;
    box.redraw = true;
  }
  if (!box.two_buttons) {
    if (SelectGiven() || CancelGiven()) {
      box.at_end = false;
      box.running = false;
      DrawChosen(box.first);
    }
    return;
  }
  if (SelectGiven()) {
    box.at_end = false;
    box.running = false;
    DrawChosen(box.highlighted == 1 ? box.first : box.second);
    box.result = box.highlighted;
  }
  if (CancelGiven()) {
    box.at_end = false;
    box.running = false;
    box.result = box.default_button;
  }
  if (LeftGiven()) Highlight(box, 1);
  if (RightGiven()) Highlight(box, 2);
}

}  // namespace

int16_t LcdMessageBox(Str255 Text, bool TwoButtons, const Str255& Caption1, const Str255& Caption2,
                      int16_t DefaultButton) {
  Box box = SetUpBox(Text, TwoButtons, Caption1, Caption2, DefaultButton);
  // A turn a timer tick while scrolling; the buttons are polled as fast as may be.
  while (box.running) {
    PollInput();
    TakeCloseWhileScrolling(box);
    if (UpHeldOrKey()) MarkUp(box);
    if (DownHeldOrKey()) MarkDown(box);
    if (box.redraw) {
      DrawWindow(box);
      box.redraw = false;
    }
    if (box.at_end) {
      DrawLastPage(box);
      while (box.at_end) {
        PollInput();
        TakeButtonInput(box);
      }
    }
    WaitForNextTick();
  }
  return box.result;
}
