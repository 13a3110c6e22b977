// The OBD-II operations of the menus: read the stored codes, clear them.
#pragma once

#include "base/str255.h"

extern Str255 ElmReply;

void ReadTroubleCodes();
bool TidyCodeReply();
void ClearTroubleCodes();
