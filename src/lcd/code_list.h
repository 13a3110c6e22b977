// The trouble codes found, as a list on the LCD.
#pragma once

void LcdCodeList();
