// Hexadecimal digits both ways: each character read by the program's upper-case reading
// and by the simulator's either-case one, and each value written in both cases.
#include "base/hex.h"

#include <gtest/gtest.h>

namespace {

TEST(Hex, EachDigitBothWays) {
  struct Case {
    char c;
    bool upper;  // a digit the interface sends
    int any;     // what either case reads, -1 for none
  } cases[] = {
      {'0', true, 0},   {'9', true, 9},   {'A', true, 10},  {'F', true, 15},   {'a', false, 10},
      {'f', false, 15}, {'G', false, -1}, {'g', false, -1}, {'/', false, -1},  {':', false, -1},
      {'@', false, -1}, {'`', false, -1}, {' ', false, -1}, {'\0', false, -1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsHexDigit(static_cast<uint8_t>(c.c)), c.upper) << c.c;
    EXPECT_EQ(HexDigitAnyCase(c.c), c.any) << c.c;
    if (c.upper) {
      EXPECT_EQ(HexDigitValue(static_cast<uint8_t>(c.c)), c.any) << c.c;
    }
  }
  // Every value written reads back, in either case; only the upper case is the interface's.
  for (unsigned v = 0; v < 16; v++) {
    EXPECT_EQ(HexDigitAnyCase(HexDigitOf(v)), static_cast<int>(v));
    EXPECT_EQ(HexDigitAnyCase(HexDigitOf(v, true)), static_cast<int>(v));
    EXPECT_EQ(HexDigitValue(static_cast<uint8_t>(HexDigitOf(v))), static_cast<int>(v));
    EXPECT_EQ(IsHexDigit(static_cast<uint8_t>(HexDigitOf(v, true))), v < 10) << v;
  }
}

TEST(Hex, AByteAsTwoDigits) {
  struct Case {
    unsigned value;
    const char* upper;
    const char* lower;
  } cases[] = {
      {0x00, "00", "00"}, {0x07, "07", "07"}, {0x4A, "4A", "4a"}, {0xF0, "F0", "f0"}, {0xFF, "FF", "ff"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HexByte(static_cast<uint8_t>(c.value)).ToStd(), c.upper);
    EXPECT_EQ(HexByte(static_cast<uint8_t>(c.value), true).ToStd(), c.lower);
  }
  // A digit is of the low four bits only, as a count or a line number wraps.
  EXPECT_EQ(HexDigitOf(0x1B), 'B');
  EXPECT_EQ(HexDigitOf(0x130), '0');
}

}  // namespace
