// The one user interface the operations speak to. The screen and the LCD each fill
// one; the start-up chooses which, once.
#pragma once

#include <cstdint>

#include "base/str255.h"

struct UserInterface {
  // A message with one button (result 0) or two (the one chosen, 1 or 2, or
  // default_button on cancel). top_row: where the box stands on the screen.
  int16_t (*MessageBox)(uint8_t top_row, const Str255& title, const Str255& text, bool two_buttons,
                        const Str255& caption1, const Str255& caption2, int16_t default_button);
  // The codes found, four hexadecimal digits each, back to back; describe runs on the
  // code chosen, formatted.
  void (*CodeList)(const Str255& codes, void (*describe)(const Str255& code));
};

extern const UserInterface* Ui;
