// The answers of the services of codes: the frames of the slow buses tidied into the
// raw code list, and the lines of CAN messages (single frames, numbered lines, several
// units), for each service's answer byte.
#include "elm/code_reply.h"

#include <gtest/gtest.h>

#include "elm/link.h"

namespace {

using R = CanCodeReply;

TEST(ReadCanCodeReply, LinesToTheRawCodeList) {
  struct Case {
    const char* what;
    const char* lines;  // as the link keeps them, "\r" ending each line
    R want;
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
    Str255 codes = "left over";
    EXPECT_EQ(ReadCanCodeReply(c.lines, kStoredCodesAnswer, codes), c.want) << c.what;
    EXPECT_EQ(codes.ToStd(), c.codes) << c.what;
  }
}

TEST(ReadCanCodeReply, AsManyCodesAsTheLinesCanHold) {
  // 40 codes in one message: 82 bytes in twelve numbered lines, 235 characters kept.
  std::string lines = "052\r";
  std::string data = "4328";
  std::string want;
  for (int k = 0; k < 40; k++) {
    char code[5];
    std::snprintf(code, sizeof code, "%04X", 0x0100 + k);
    data += code;
    want += code;
  }
  for (size_t at = 0, index = 0; at < data.size(); index++) {
    size_t take = index == 0 ? 12 : 14;
    lines += "0123456789ABCDEF"[index & 15] + std::string(":") + data.substr(at, take) + "\r";
    at += take;
  }
  ASSERT_LE(lines.size(), 255u);
  Str255 codes;
  EXPECT_EQ(ReadCanCodeReply(lines, kStoredCodesAnswer, codes), R::kCodes);
  EXPECT_EQ(codes.ToStd(), want);
}

TEST(TidyCodeReply, FramesToTheRawCodeList) {
  struct Case {
    const char* reply;
    const char* want;
    bool ok;
  } cases[] = {
      {"43013300000000", "0133", true},     {"4301330171030043042000000000", "0133017103000420", true},
      {"43000000000000", "", true},         {"430133000000", "013300", false},
      {"43010000200000", "01000020", true}, {"43013300000000\n", "0133\n", false},
      {"43430043000000", "43004300", true}, {"4301330000000043", "0133", true},
  };
  for (const Case& c : cases) {
    ElmReply = c.reply;
    EXPECT_EQ(TidyCodeReply(), c.ok) << c.reply;
    EXPECT_EQ(ElmReply.ToStd(), c.want) << c.reply;
  }
}

// The same readers serve the pending (47) and permanent (4A) codes; another service's
// answer is no answer of this one.
TEST(CodeReply, TheAnswerByteIsTheService) {
  struct Case {
    const char* what;
    uint8_t answer;
    const char* lines;
    R want;
    const char* codes;
  } cases[] = {
      {"pending codes", kPendingCodesAnswer, "470201330201\r", R::kCodes, "01330201"},
      {"permanent codes", kPermanentCodesAnswer, "4A010133\r", R::kCodes, "0133"},
      {"permanent codes in several frames", kPermanentCodesAnswer, "00A\r0:4A0401330201\r1:01710420\r", R::kCodes,
       "0133020101710420"},
      {"stored codes asked as pending", kPendingCodesAnswer, "430201330201\r", R::kNotCan, ""},
      {"pending codes asked as stored", kStoredCodesAnswer, "470201330201\r", R::kNotCan, ""},
      {"a unit of the other service among them", kPendingCodesAnswer, "47010133\r43010171\r", R::kMalformed, ""},
  };
  for (const Case& c : cases) {
    Str255 codes;
    EXPECT_EQ(ReadCanCodeReply(c.lines, c.answer, codes), c.want) << c.what;
    EXPECT_EQ(codes.ToStd(), c.codes) << c.what;
  }

  struct Frames {
    uint8_t answer;
    const char* reply;
    const char* want;
    bool ok;
  } frames[] = {
      {kPendingCodesAnswer, "47013301710000", "01330171", true},
      {kPermanentCodesAnswer, "4A013300000000", "0133", true},
      // A header of another service is not blanked: its digits stay and the length fails.
      {kPendingCodesAnswer, "43013300000000", "430133", false},
  };
  for (const Frames& f : frames) {
    Str255 reply = f.reply;
    EXPECT_EQ(TidyCodeFrames(reply, f.answer), f.ok) << f.reply;
    EXPECT_EQ(reply.ToStd(), f.want) << f.reply;
  }
  EXPECT_EQ(AnswerHeader(kPermanentCodesAnswer).ToStd(), "4A");
}

TEST(StripSearchNotice, FromTheStartOnly) {
  struct Case {
    const char* reply;
    const char* want;
  } cases[] = {
      {"SEARCHING...410183076504", "410183076504"},
      {"SEARCHING...", ""},
      {"SEARCHING..", "SEARCHING.."},
      {"4101SEARCHING...", "4101SEARCHING..."},
      {"searching...4101", "searching...4101"},
  };
  for (const Case& c : cases) {
    Str255 reply = c.reply;
    StripSearchNotice(reply);
    EXPECT_EQ(reply.ToStd(), c.want) << c.reply;
  }
}

}  // namespace
