// The LCD message box.
#pragma once

#include <cstdint>

#include "base/str255.h"

int16_t LcdMessageBox(Str255 Text, bool TwoButtons, Str255 Caption1, Str255 Caption2, int16_t DefaultButton);
