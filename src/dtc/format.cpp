/*
 * Splits the first hex digit of a raw code into a letter and a digit, then appends the next three
 * characters.
 */
#include "base/hex.h"
#include "dtc/dtc.h"

Str255 FormatTroubleCode(const Str255& raw) {
  uint8_t c = raw[1];
  if (c >= 'a' && c <= 'z') c = static_cast<uint8_t>(c - 32);
  int v = HexDigitValue(c);
  static constexpr char kLetters[4] = {'P', 'C', 'B', 'U'};
  // For "9123" v is 9: group 2 gives 'B', 9 & 3 gives 1, so the result is "B1123".
  int group = v >> 2;
  Str255 code = Str255::Char(group >= 0 && group < 4 ? kLetters[group] : ' ');
  code += static_cast<uint8_t>('0' + (v & 3));
  code += Copy(raw, 2, 3);
  return code;
}
