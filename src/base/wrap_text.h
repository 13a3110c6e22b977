// Lays a message out in lines of Width - 2 characters by inserting blanks; both the
// screen and the LCD message box print it a fixed number of characters per row.
#pragma once

#include <cstdint>

#include "base/str255.h"

void WrapText(Str255& Text, int16_t Width);
