// The trouble codes found, as a list on the screen.
#pragma once

void ScreenCodeList();
