// Trouble codes: the SAE J2012 form of a raw code, and its description.
#pragma once

#include <cstdint>

#include "base/str255.h"

// "0301" -> "P0301".
Str255 FormatTroubleCode(const Str255& raw);
// The description of a formatted code, or the fixed text when there is none.
Str255 CodeDescriptionText(const Str255& code);
