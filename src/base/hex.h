// Hexadecimal digits, the one place that writes and reads them. The interface sends
// upper case, and the program's own reading takes nothing else; the simulator's
// commands, scenarios and traces are read in either case.
#pragma once

#include <cstdint>

#include "base/str255.h"

// The digit of the low four bits of `value`: 0-9 and A-F, a-f when `lower`.
char HexDigitOf(unsigned value, bool lower = false);
// `byte` as two digits, the high one first.
Str255 HexByte(uint8_t byte, bool lower = false);

// The program's reading, upper case only: a-f is no digit of the interface's.
bool IsHexDigit(uint8_t c);
// 0-9 below ':', else the code - 55, which is 10-15 for A-F and out of that range for
// any other character.
int HexDigitValue(uint8_t c);

// Either case: 0-15 for 0-9, A-F and a-f; -1 for anything else.
int HexDigitAnyCase(char c);
