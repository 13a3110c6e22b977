// Trouble codes: the SAE J2012 form of a raw code, and its description.
#pragma once

#include <cstdint>

#include "base/str255.h"

// The value of a hexadecimal digit, upper case: 0-9 below ':', else the code - 55, which
// is 10-15 for A-F and out of that range for any other character.
int HexDigitValue(uint8_t c);
// "0301" -> "P0301".
Str255 FormatTroubleCode(const Str255& raw);
// The description of a formatted code, or the fixed text when there is none.
Str255 CodeDescriptionText(const Str255& code);
