// Framed windows and the screen message box.
#pragma once

#include <cstdint>

#include "base/str255.h"

int16_t ScreenMessageBox(uint8_t X1, uint8_t Y1, uint8_t X2, uint8_t Foreground, uint8_t Background, Str255 Title,
                         Str255 Text, bool TwoButtons, Str255 Caption1, Str255 Caption2, int16_t DefaultButton);
