// Framed windows and the screen message box.
#pragma once

#include <cstdint>

#include "base/str255.h"

// The characters of a box frame, in this order.
struct FrameChars {
  uint8_t TopLeft, Horizontal, TopRight, Vertical, BottomLeft, BottomRight;
};

extern const FrameChars SingleFrame;  // the main menu
extern const FrameChars DoubleFrame;  // message boxes and the code list

// Opens a window (X1, Y1)-(X2, Y2) through the save stack and draws the frame in its
// columns 1 to X2 - X1 and rows 1 to Y2 - Y1, the title centred in the top border and
// the inside blank, all in Background * 16 + Foreground. The caller closes the window
// with RestoreWindow.
void DrawFramedWindow(const FrameChars& Frame, int16_t X1, int16_t Y1, int16_t X2, int16_t Y2, const Str255& Title,
                      int16_t Foreground, int16_t Background);

// A framed message with one button (result 0) or two (the button chosen with Enter, or
// DefaultButton on Esc); leaves the screen as it was.
int16_t ScreenMessageBox(uint8_t X1, uint8_t Y1, uint8_t X2, uint8_t Foreground, uint8_t Background, Str255 Title,
                         Str255 Text, bool TwoButtons, Str255 Caption1, Str255 Caption2, int16_t DefaultButton);
