// The trouble codes found, as a list on the screen.
#pragma once

#include "base/str255.h"

// codes: four hexadecimal digits a code, back to back. describe runs on the code
// chosen, formatted; the list stands again when it returns.
void ScreenCodeList(const Str255& codes, void (*describe)(const Str255& code));
