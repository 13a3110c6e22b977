// The OBD-II operations of the menus: read the stored codes, clear them.
#pragma once

void ReadTroubleCodes();
void ClearTroubleCodes();
