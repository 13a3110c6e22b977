// Hexadecimal digits as the interface sends them: upper case.
#pragma once

#include <cstdint>

bool IsHexDigit(uint8_t c);
// 0-9 below ':', else the code - 55, which is 10-15 for A-F and out of that range for
// any other character.
int HexDigitValue(uint8_t c);
