// The OBD-II operations of the menus: read the stored codes, clear them.
#pragma once

#include "base/str255.h"

void ReadTroubleCodes();
void ClearTroubleCodes();
// What the code list does with the code chosen: its description in a message box.
void ShowCodeDescription(const Str255& code);
