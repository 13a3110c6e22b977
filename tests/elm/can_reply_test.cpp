// The answer to "03" read by its lines as CAN messages: single frames, numbered lines,
// several units; what is not CAN is left to the frame reading.
#include <gtest/gtest.h>

#include "elm/link.h"

namespace {

using R = CanCodeReply;

TEST(ReadCanCodeReply, LinesToTheRawCodeList) {
  struct Case {
    const char* what;
    const char* lines;  // as the link keeps them, "\r" ending each line
    R want;
    // Empty for both refusals as well as for a unit without codes, so the verdict is what tells
    // "no codes" from "not readable".
    const char* codes;
  } cases[] = {
      {"one unit, two codes", "430201330201\r", R::kCodes, "01330201"},
      {"one code", "43010133\r", R::kCodes, "0133"},
      {"no codes", "4300\r", R::kCodes, ""},
      {"no carriage return after the last line", "43010133", R::kCodes, "0133"},
      {"several frames, the last padded", "00A\r0:430401330201\r1:01710420000000\r", R::kCodes, "0133020101710420"},
      {"several frames, the last unpadded", "00A\r0:430401330201\r1:01710420\r", R::kCodes, "0133020101710420"},
      {"five codes", "00C\r0:430501330201\r1:01710420030000\r", R::kCodes, "01330201017104200300"},
      {"three frames", "012\r0:430801010102\r1:01030104010501\r2:06010701080000\r", R::kCodes,
       "01010102010301040105010601070108"},
      {"two units in the order they answered", "00A\r0:430403010171\r1:04200133\r43010741\r", R::kCodes,
       "03010171042001330741"},
      {"a unit without codes among others", "4300\r43010133\r4300\r", R::kCodes, "0133"},
      {"the search notice in front", "SEARCHING...\r430201330201\r", R::kCodes, "01330201"},
      {"filler codes dropped", "430201330000\r", R::kCodes, "0133"},

      {"a numbered line missing", "00A\r0:430401330201\r", R::kMalformed, ""},
      {"a count line alone", "008\r", R::kMalformed, ""},
      {"numbered lines out of order", "00A\r1:01710420\r0:430401330201\r", R::kMalformed, ""},
      {"a numbered line cut short", "012\r0:430801010102\r1:0103\r2:06010701080000\r", R::kMalformed, ""},
      {"a numbered line too long", "00A\r0:43040133020101\r1:710420\r", R::kMalformed, ""},
      {"one numbered line more than the count", "00A\r0:430401330201\r1:01710420\r2:00\r", R::kMalformed, ""},
      {"a count above the codes", "43020133\r", R::kMalformed, ""},
      {"a count below the codes", "430101330201\r", R::kMalformed, ""},
      {"the byte count against the code count", "00A\r0:430301330201\r1:01710420\r", R::kMalformed, ""},
      {"a unit's negative answer", "43010133\r7F0312\r", R::kMalformed, ""},
      {"the search notice after the answer", "43010133\rSEARCHING...\r", R::kMalformed, ""},
      {"three digits are a count, not a frame", "430\r", R::kMalformed, ""},
      {"a count line that is no frame of 43", "00A\r0:440401330201\r1:01710420\r", R::kMalformed, ""},

      {"a frame of the slow buses", "43013300000000\r", R::kNotCan, ""},
      {"two units on a slow bus", "43013300000000\r43074100000000\r", R::kNotCan, ""},
      {"a slow frame behind a short line", "4300\r43013300000000\r", R::kNotCan, ""},
      {"43 alone", "43\r", R::kNotCan, ""},
      {"an odd number of digits", "43010\r", R::kNotCan, ""},
      {"lower-case digits", "430101ab\r", R::kNotCan, ""},
      {"an error word", "NODATA\r", R::kNotCan, ""},
      {"a negative answer", "7F0312\r", R::kNotCan, ""},
      {"nothing", "", R::kNotCan, ""},
      {"the search notice alone", "SEARCHING...\r", R::kNotCan, ""},
  };
  for (const Case& c : cases) {
    // Starts filled, so that a row expecting an empty list fails unless the reader clears its
    // output, also when it refuses the lines.
    Str255 codes = "left over";
    EXPECT_EQ(ReadCanCodeReply(c.lines, codes), c.want) << c.what;
    EXPECT_EQ(codes.ToStd(), c.codes) << c.what;
  }
}

TEST(ReadCanCodeReply, AsManyCodesAsTheLinesCanHold) {
  // 40 codes in one message: 82 bytes in twelve numbered lines, 235 characters kept.
  std::string lines = "052\r";
  // 43 is the answer byte and 28 is hexadecimal for the 40 codes that follow.
  std::string data = "4328";
  std::string want;
  for (int k = 0; k < 40; k++) {
    char code[5];
    // The codes run from 0100 to 0127, all different, so a lost, doubled or swapped code shows in
    // the comparison.
    std::snprintf(code, sizeof code, "%04X", 0x0100 + k);
    data += code;
    want += code;
  }
  // Positions count hex digits, two to a byte: the 164 digits go out as 12, then ten lines of 14,
  // then the 12 that are left.
  for (size_t at = 0, index = 0; at < data.size(); index++) {
    size_t take = index == 0 ? 12 : 14;
    lines += "0123456789ABCDEF"[index & 15] + std::string(":") + data.substr(at, take) + "\r";
    at += take;
  }
  ASSERT_LE(lines.size(), 255u);
  Str255 codes;
  EXPECT_EQ(ReadCanCodeReply(lines, codes), R::kCodes);
  EXPECT_EQ(codes.ToStd(), want);
}

}  // namespace
