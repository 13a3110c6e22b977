/*
 * Tests and converts single upper-case hexadecimal digits: 'B', code 66, gives 11.
 */
#include "base/hex.h"

bool IsHexDigit(uint8_t c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

int HexDigitValue(uint8_t c) { return c < ':' ? (c & 15) : c - 55; }
