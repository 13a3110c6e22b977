/*
 * Draws framed windows on top of the save stack and runs the message box built from them.
 * DrawFramedWindow opens the window, which saves the screen beneath, and from then on positions
 * count from the window's own corner. ScreenMessageBox wraps the text, opens the frame, writes
 * text and buttons, polls input until a select or cancel, shows the button going down for a moment
 * and restores the screen.
 */
#include "screen/window.h"

#include "base/wrap_text.h"
#include "input/events.h"
#include "input/timer_tick.h"
#include "pc/api.h"
#include "screen/save_stack.h"

const FrameChars SingleFrame = {0xDA, 0xC4, 0xBF, 0xB3, 0xC0, 0xD9};
const FrameChars DoubleFrame = {0xC9, 0xCD, 0xBB, 0xBA, 0xC8, 0xBC};

namespace {

constexpr uint8_t kLowerHalfBlock = 220;
constexpr uint8_t kUpperHalfBlock = 223;

void At(int x, int y) { pc::GotoXY(static_cast<uint8_t>(x), static_cast<uint8_t>(y)); }

// A count of zero or less writes nothing, as for an empty caption.
void Repeat(uint8_t c, int count) {
  for (int i = 0; i < count; i++) pc::WriteChar(c);
}

// Caption at (x, y) in `attr`, its shadows in `shadow`: a half block right of it and
// a row of upper half blocks under it, one column in.
void DrawButton(int x, int y, const Str255& caption, uint8_t attr, uint8_t shadow) {
  At(x, y);
  pc::SetTextAttr(attr);
  pc::WriteText(caption);
  pc::SetTextAttr(shadow);
  pc::WriteChar(kLowerHalfBlock);
  At(x + 1, y + 1);
  Repeat(kUpperHalfBlock, caption.Length());
}

void DrawCaption(int x, int y, const Str255& caption, uint8_t attr) {
  At(x, y);
  pc::SetTextAttr(attr);
  pc::WriteText(caption);
}

// The button goes down: one column right, over its right shadow, the shadows gone.
void DrawPressed(int x, int y, const Str255& caption, uint8_t attr, uint8_t shadow) {
  pc::SetTextAttr(shadow);
  At(x + 1, y + 1);
  Repeat(' ', caption.Length());
  At(x, y);
  pc::WriteChar(' ');
  pc::SetTextAttr(attr);
  pc::WriteText(caption);
}

}  // namespace

void DrawFramedWindow(const FrameChars& Frame, int16_t X1, int16_t Y1, int16_t X2, int16_t Y2, const Str255& Title,
                      int16_t Foreground, int16_t Background) {
  OpenWindow(static_cast<uint8_t>(X1), static_cast<uint8_t>(Y1), static_cast<uint8_t>(X2), static_cast<uint8_t>(Y2));
  const int w = X2 - X1, h = Y2 - Y1;
  pc::SetTextAttr(static_cast<uint8_t>(Background * 16 + Foreground));

  At(1, 1);
  pc::WriteChar(Frame.TopLeft);
  Repeat(Frame.Horizontal, w - 2);
  pc::WriteChar(Frame.TopRight);

  // Clipped to the space between the corners, so a long title can't overwrite them.
  Str255 title = Copy(Title, 1, w - 2);
  // "Menu" in a frame 22 wide starts at 11 - 2 + 1 = 10 and fills columns 10 to 13.
  At(w / 2 - title.Length() / 2 + 1, 1);
  pc::WriteText(title);

  for (int y = 2; y <= h - 1; y++) {
    At(1, y);
    pc::WriteChar(Frame.Vertical);
    At(w, y);
    pc::WriteChar(Frame.Vertical);
  }

  At(1, h);
  pc::WriteChar(Frame.BottomLeft);
  Repeat(Frame.Horizontal, w - 2);
  pc::WriteChar(Frame.BottomRight);

  for (int y = 2; y <= h - 1; y++) {
    At(2, y);
    Repeat(' ', w - 2);
  }
}

int16_t ScreenMessageBox(uint8_t X1, uint8_t Y1, uint8_t X2, uint8_t Foreground, uint8_t Background, Str255 Title,
                         Str255 Text, bool TwoButtons, Str255 Caption1, Str255 Caption2, int16_t DefaultButton) {
  // On the monochrome segment the two button attributes change places.
  const bool colour = VideoSegment == pc::video::kColourSegment;
  const uint8_t selected_attr = colour ? 0xF1 : 0x78;
  const uint8_t other_attr = colour ? 0x78 : 0xF1;
  // Black on the box's own background: half blocks in it show as a shadow, and blanks wipe that
  // shadow away.
  const auto shadow = static_cast<uint8_t>(Background * 16);

  WrapText(Text, static_cast<int16_t>(X2 - X1 - 2));
  const int n = Text.Length();
  // With w = 28 a row holds 24 characters, in columns 3 to 26. A text of 50 then gives h = 2 + 7 =
  // 9: text on rows 3 to 5, the button on row 7, its shadow on 8 and the border on 9.
  const int h = n / 24 + 7;
  DrawFramedWindow(DoubleFrame, X1, Y1, X2, static_cast<int16_t>(Y1 + h), Title, Foreground, Background);
  const int w = X2 - X1;

  int index = 1;
  for (int y = 3; y <= h - 1; y++) {
    At(3, y);
    // The index runs on from row to row; beyond n the cells stay blank from the drawing of the
    // frame.
    for (int x = 3; x <= w - 2; x++, index++) {
      if (index <= n) pc::WriteChar(Text[index]);
    }
  }

  int16_t result = 0;
  int pressed_x;
  Str255 pressed;
  if (!TwoButtons) {
    const int button_x = w / 2 - Caption1.Length() / 2 + 1;
    DrawButton(button_x, h - 2, Caption1, selected_attr, shadow);
    do {
      PollInput();
    } while (!SelectGiven() && !CancelGiven());
    pressed_x = button_x;
    pressed = Caption1;
  } else {
    const int b1 = w / 2 - Caption2.Length() - Caption1.Length() / 2 + 1;
    // The gap of 2 holds the first button's half-block shadow and one blank column: with w = 28,
    // "Yes" and "No" start at 14 - 2 - 1 + 1 = 12 and 12 + 3 + 2 = 17.
    const int b2 = b1 + Caption1.Length() + 2;
    DrawButton(b1, h - 2, Caption1, DefaultButton == 1 ? selected_attr : other_attr, shadow);
    DrawButton(b2, h - 2, Caption2, DefaultButton == 2 ? selected_attr : other_attr, shadow);
    int16_t chosen = DefaultButton;
    bool done = false;
    while (!done) {
      PollInput();
      if (LeftGiven()) {
        chosen = 1;
        DrawCaption(b1, h - 2, Caption1, selected_attr);
        DrawCaption(b2, h - 2, Caption2, other_attr);
      }
      if (RightGiven()) {
        chosen = 2;
        DrawCaption(b1, h - 2, Caption1, other_attr);
        DrawCaption(b2, h - 2, Caption2, selected_attr);
      }
      if (SelectGiven()) {
        done = true;
        result = chosen;
      }
      // Tested last, so a cancel in the same pass as a select decides the result.
      if (CancelGiven()) {
        done = true;
        result = DefaultButton;
      }
    }
    pressed_x = chosen == 2 ? b2 : b1;
    pressed = chosen == 2 ? Caption2 : Caption1;
  }

  DrawPressed(pressed_x, h - 2, pressed, selected_attr, shadow);
  WaitForNextTick();  // long enough for the pressed button to be seen
  RestoreWindow();
  return result;
}
