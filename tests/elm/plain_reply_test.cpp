// The answers of an ELM327's clones in the plain form: the echo, the CAN identifiers and
// length bytes taken off, the units kept apart, upper case.
#include "elm/plain_reply.h"

#include <gtest/gtest.h>

#include "elm/link.h"

namespace {

// The kind each row expects. P also covers rows where an ISO 9141, J1850 or ISO 14230 header was
// taken off, so it means that no CAN framing was removed, not that the line is untouched. U rows
// come back exactly as they went in.
constexpr PlainReply P = PlainReply::kPlain;
constexpr PlainReply C = PlainReply::kCan;
constexpr PlainReply U = PlainReply::kUnreadable;

TEST(PlainReplyLines, WhatTheClonesAdd) {
  // The rows can be worked by hand. In 7E806410182076504 the id is 7E8 and 06 counts the six
  // answer bytes behind it. A first frame 7E8100A announces 00A, ten bytes in all: it becomes the
  // count line and 0: with six bytes, and the consecutive frame becomes 1: with its padding kept.
  // In 486B10410182076504F7 the last byte is the sum of the others modulo 256, 1F7 giving F7. The
  // format byte 86 carries the length six; 85 fails although its sum BA is right, because six
  // bytes follow, not five.
  struct Case {
    const char* what;
    const char* command;
    const char* lines;  // as the link keeps them
    const char* want;
    PlainReply kind;
  } cases[] = {
      {"nothing to take off", "03", "43010133\r", "43010133\r", P},
      {"the echo on a line of its own", "01 01", "0101\r410182076504\r", "410182076504\r", P},
      {"the echo on the answer's line", "01 01", "0101410182076504\r", "410182076504\r", P},
      {"the echo of a clear", "04", "04\r44\r", "44\r", P},
      {"a count line is no echo", "03", "03C\r0:432801010102\r", "03C\r0:432801010102\r", P},
      {"an echo alone", "03", "03\r", "", P},
      {"lower case", "03", "430101ab\r", "430101AB\r", P},
      {"an 11-bit header", "01 01", "7E806410182076504\r", "410182076504\r", C},
      {"a 29-bit header", "01 01", "18DAF11006410182076504\r", "410182076504\r", C},
      {"padding behind the length", "04", "7E80144000000000000\r", "44\r", C},
      {"two units with headers", "04", "7E80144\r7E90144\r", "44\r44\r", C},
      {"a first and a consecutive frame", "03", "7E8100A430401330201\r7E82101710420000000\r",
       "00A\r0:430401330201\r1:01710420000000\r", C},
      {"two units in turn", "03",
       "7E8100A430401330201\r7E9100A430403000301\r7E82101710420000000\r7E92103020303000000\r",
       "00A\r0:430401330201\r1:01710420000000\r00A\r0:430403000301\r1:03020303000000\r", C},
      {"the search notice stays", "03", "SEARCHING...\r7E80443010133000000\r", "SEARCHING...\r43010133\r", C},
      {"an error word in lower case", "03", "nodata\r", "NODATA\r", P},
      {"a header and nothing behind", "03", "7E806\r", "7E806\r", U},
      {"a length above the bytes", "03", "7E80643020133\r", "7E80643020133\r", U},
      {"a length of none", "03", "7E80043020133023400\r", "7E80043020133023400\r", U},
      {"a length of eight", "03", "7E80843020133023400\r", "7E80843020133023400\r", U},
      {"nine bytes", "03", "7E806430201330234000000\r", "7E806430201330234000000\r", U},
      {"a first frame shorter than a single one", "03", "7E8100543010133\r", "7E8100543010133\r", U},
      {"a flow control frame", "03", "7E8300000\r", "7E8300000\r", U},
      {"a header of ISO 9141", "01 01", "486B10410182076504F7\r", "410182076504\r", P},
      {"frames of two units on ISO 9141", "03", "486B104301330234000070\r486B184307410000000056\r",
       "43013302340000\r43074100000000\r", P},
      {"a header of J1850, its CRC", "03", "486B10430133023400006E\r", "43013302340000\r", P},
      {"the clear's answer on ISO 9141", "04", "486B104407\r", "44\r", P},
      {"a header of J1850 PWM", "03", "416B104301330000000021\r", "43013300000000\r", P},
      {"a header of ISO 14230, the length in front", "01 01", "86F110410182076504BB\r", "410182076504\r", P},
      {"ISO 14230 with a length that does not match", "01 01", "85F110410182076504BA\r", "85F110410182076504BA\r", U},
      {"a check byte that does not match", "03", "486B104301330234000071\r", "486B104301330234000071\r", U},
      {"7E0 is the tester, not a unit", "03", "7E00443010133000000\r", "7E00443010133000000\r", P},
      {"another 29-bit id", "03", "18DA10F10443010133000000\r", "18DA10F10443010133000000\r", P},
  };
  for (const Case& c : cases) {
    // PlainReplyLines rewrites its first argument, so each row works on a copy of its own.
    Str255 lines = c.lines;
    EXPECT_EQ(PlainReplyLines(lines, c.command), c.kind) << c.what;
    // For a U row this checks that a refusal leaves the lines whole, with nothing half taken off.
    EXPECT_EQ(lines.ToStd(), c.want) << c.what;
  }
}

TEST(PlainElmReply, OnlyOnTheElm327Family) {
  for (bool family : {false, true}) {
    Elm327Family = family;
    // Both globals are filled anew each round, since the call rewrites them when the family flag
    // is set. ElmReply holds the same text without the line ends.
    ElmReplyLines = "0101\r7e806410182076504\r";
    ElmReply = "01017e806410182076504";
    EXPECT_EQ(PlainElmReply("01 01"), family ? C : P);
    EXPECT_EQ(ElmReply.ToStd(), family ? "410182076504" : "01017e806410182076504");
    EXPECT_EQ(ElmReplyLines.ToStd(), family ? "410182076504\r" : "0101\r7e806410182076504\r");
  }
  // What needs nothing is left as it came, though its lines were cut.
  Elm327Family = true;
  // The two globals disagree here: an ElmReply rebuilt from the lines would read 4101 and lose
  // four bytes.
  ElmReplyLines = "4101";
  ElmReply = "410183076504";
  EXPECT_EQ(PlainElmReply("01 01"), P);
  EXPECT_EQ(ElmReply.ToStd(), "410183076504");
  // The flag is global and would stay set for later tests in the same process.
  Elm327Family = false;
}

}  // namespace
