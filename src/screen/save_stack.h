// The stack of saved screens: every window is opened over a copy of the whole 80x25
// screen with the console's window, cursor and attribute, and closed by putting all
// four back, so windows nest and each leaves the screen as it found it.
#pragma once

#include <cstdint>

// Segment of the text video memory: 0xB000 in mode 7 (monochrome), else 0xB800.
extern uint16_t VideoSegment;

// The screen as it lies in video memory: character, attribute, row by row.
using ScreenImage = uint8_t[4000];

struct SavedScreen {
  ScreenImage Image;
  uint16_t Left, Top, Right, Bottom;  // console window, 0-based
  uint16_t CursorX, CursorY;          // relative to the window, 1-based
  uint8_t Attr;
  SavedScreen* Previous;
};

extern SavedScreen* SavedScreenTop;
extern ScreenImage StagingImage;

// Start-up: nothing saved, and the video segment chosen from the BIOS video mode.
void InitScreenStack();
void PushScreen();
void OpenWindow(uint8_t X1, uint8_t Y1, uint8_t X2, uint8_t Y2);
void RestoreWindow();
