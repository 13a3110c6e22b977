/*
 * Converts between values and hexadecimal digits by arithmetic on character codes; the byte writer
 * builds on the digit writer.
 */
#include "base/hex.h"

char HexDigitOf(unsigned value, bool lower) {
  const unsigned digit = value & 15;
  if (digit < 10) return static_cast<char>('0' + digit);
  return static_cast<char>((lower ? 'a' : 'A') + digit - 10);
}

Str255 HexByte(uint8_t byte, bool lower) {
  Str255 digits = Str255::Char(static_cast<uint8_t>(HexDigitOf(byte >> 4, lower)));
  // No mask is needed here, as HexDigitOf keeps only the low four bits: 0x3F gives 'F'.
  digits += static_cast<uint8_t>(HexDigitOf(byte, lower));
  return digits;
}

bool IsHexDigit(uint8_t c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// '7' is 0x37, so the mask leaves 7; 'B' is 66, giving 11.
int HexDigitValue(uint8_t c) { return c < ':' ? (c & 15) : c - 55; }

int HexDigitAnyCase(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}
