// The trouble codes found, as a list on the LCD.
#pragma once

#include "base/str255.h"

// codes: four hexadecimal digits a code, back to back. describe runs on the code
// chosen, formatted; the list is drawn again when it returns.
void LcdCodeList(const Str255& codes, void (*describe)(const Str255& code));
