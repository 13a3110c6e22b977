// A message of up to 255 characters on the 4x20 display, scrolled a line at a time
// when it needs more than three rows, ending in one button (a notice) or two (a
// question).
#pragma once

#include <cstdint>

#include "base/str255.h"

// One button: 0. Two: the chosen button, 1 or 2, or DefaultButton on cancel.
int16_t LcdMessageBox(Str255 Text, bool TwoButtons, const Str255& Caption1, const Str255& Caption2,
                      int16_t DefaultButton);
