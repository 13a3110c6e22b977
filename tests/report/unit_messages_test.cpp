// An answer with the headers on, split into each unit's messages.
#include "report/unit_messages.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

// One row of the table: an answer as text and what splitting it must give. Rows that expect no
// messages leave the list empty, since it is compared only for kMessages.
struct SplitCase {
  const char* what;
  const char* lines;  // as the link keeps them: blanks dropped, a carriage return a line
  // kNotFrames is expected once a line is adapter text such as NODATA or BUSERROR, even after a
  // good frame; kMalformed when a line looks like frame data but its length, order, check byte or
  // identifier does not hold.
  UnitSplit result;
  // The order counts: a message stands where its last frame came. In the segmented row 7E9
  // precedes 7E8, because the single frame of 7E9 arrives before the second frame of 7E8.
  std::vector<std::string> messages;  // "unit data" (and " can" for CAN)
};

// GoogleTest finds this through the argument's namespace and prints the row's description when a
// case fails, instead of the raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const SplitCase& c) { return os << c.what; }

class SplitTest : public ::testing::TestWithParam<SplitCase> {};

// Each row is split as the answer to "01 01", so the echo to pass over is the first line "0101",
// with the blank dropped.
TEST_P(SplitTest, EachUnitsMessages) {
  const SplitCase& c = GetParam();
  // The call passes no array size, so the room for kMaxUnitMessages entries has to be provided
  // here.
  UnitMessage messages[kMaxUnitMessages];
  // With -1 a call that never sets the count leaves the loop below idle, so no unset message is
  // read, and a row that expects messages still fails on the comparison.
  int count = -1;
  EXPECT_EQ(SplitUnitMessages(c.lines, "01 01", messages, count), c.result);
  std::vector<std::string> got;
  for (int i = 0; i < count; i++) {
    // Unit, data and kind are joined in one string, so a wrong CAN flag fails the same comparison
    // as wrong data.
    got.push_back(messages[i].unit.ToStd() + " " + messages[i].data.ToStd() + (messages[i].can ? " can" : ""));
  }
  if (c.result == UnitSplit::kMessages) {
    EXPECT_EQ(got, c.messages);
  }
}

// In a slow frame the third byte is the unit and the last the check: 48+6B+10+41+01+84+07+65+04 is
// F9 modulo 256. On CAN the byte after the identifier gives the length: 06 keeps six bytes and
// drops the padding 00. A first frame 100A announces ten bytes, six in itself and four in frame
// 21; 1014 announces twenty, as 6+7+7. In ISO 14230, 86 means six data bytes; the 85 row has a
// check byte that adds up, so only its count is wrong.
INSTANTIATE_TEST_SUITE_P(
    Answers, SplitTest,
    ::testing::Values(
        SplitCase{"slow bus: header and check byte off, a frame a message",
                  "486B10410184076504F9\r486B184101010000000E\r",
                  UnitSplit::kMessages,
                  {"10 410184076504", "18 410101000000"}},
        SplitCase{"the bus init passed over",
                  "BUSINIT:...OK\r486B1043030101710420A0\r",
                  UnitSplit::kMessages,
                  {"10 43030101710420"}},
        SplitCase{"CAN single frames, padding dropped",
                  "7E80641018407650400\r7E90641010100000000\r",
                  UnitSplit::kMessages,
                  {"7E8 410184076504 can", "7E9 410101000000 can"}},
        SplitCase{"CAN after the search, lower case",
                  "SEARCHING...\r7e80641018407650400\r",
                  UnitSplit::kMessages,
                  {"7E8 410184076504 can"}},
        SplitCase{"CAN segmented, the other unit between its frames",
                  "7E8100A430403010171\r7E90443010741000000\r7E82104200133000000\r",
                  UnitSplit::kMessages,
                  {"7E9 43010741 can", "7E8 43040301017104200133 can"}},
        SplitCase{"the echo of a clone that kept it on",
                  "0101\r7E80641018407650400\r",
                  UnitSplit::kMessages,
                  {"7E8 410184076504 can"}},
        SplitCase{"the command's text later is no echo", "7E80641018407650400\r0101\r", UnitSplit::kMalformed, {}},
        SplitCase{"CAN 29-bit identifiers",
                  "18DAF1100641018407650400\r",
                  UnitSplit::kMessages,
                  {"18DAF110 410184076504 can"}},
        SplitCase{"a VIN in three frames",
                  "7E81014490201315156\r7E82144454D4F303030\r7E82230303030303432\r",
                  UnitSplit::kMessages,
                  {"7E8 490201315156"
                   "44454D4F303030"
                   "30303030303432 can"}},
        SplitCase{"a negative answer is a message like any other",
                  "7E8037F0A1100000000\r",
                  UnitSplit::kMessages,
                  {"7E8 7F0A11 can"}},
        SplitCase{"NO DATA", "NODATA\r", UnitSplit::kNotFrames, {}},
        SplitCase{"an error word after a frame", "7E80641018407650400\rBUSERROR\r", UnitSplit::kNotFrames, {}},
        SplitCase{"a frame cut short", "7E80641018407650\r", UnitSplit::kMalformed, {}},
        SplitCase{"a frame cut short of what its length byte says", "7E8064101840765\r", UnitSplit::kMalformed, {}},
        // Some adapters drop the padding: read where the protocol byte says just that many.
        SplitCase{"unpadded, the length byte agreeing",
                  "7E806410184076504\r7E903410100\r",
                  UnitSplit::kMessages,
                  {"7E8 410184076504 can", "7E9 410100 can"}},
        SplitCase{"unpadded, the length byte above the bytes", "7E8074101840765\r", UnitSplit::kMalformed, {}},
        SplitCase{"unpadded, the length byte below the bytes", "7E8044101840765\r", UnitSplit::kMalformed, {}},
        SplitCase{"unpadded frames of a message of several",
                  "7E8100A430403010171\r7E82104200133\r",
                  UnitSplit::kMessages,
                  {"7E8 43040301017104200133 can"}},
        SplitCase{"unpadded, a middle frame short",
                  "7E81014490201315156\r7E8214445\r7E82230303030303432\r",
                  UnitSplit::kMalformed,
                  {}},
        SplitCase{"a segment missing", "7E8100A430403010171\r", UnitSplit::kMalformed, {}},
        SplitCase{"segments out of order",
                  "7E81014490201315156\r7E82244454D4F303030\r7E82130303030303432\r",
                  UnitSplit::kMalformed,
                  {}},
        SplitCase{"a segment with no first frame", "7E82104200133000000\r", UnitSplit::kMalformed, {}},
        SplitCase{
            "a single frame claiming more bytes than a frame has", "7E80941018407650400\r", UnitSplit::kMalformed, {}},
        SplitCase{"a slow frame too short for its header", "486B1041\r", UnitSplit::kMalformed, {}},
        SplitCase{
            "J1850's check byte is a CRC", "486B10430133023400006E\r", UnitSplit::kMessages, {"10 43013302340000"}},
        SplitCase{"ISO 14230 counts its data in the format byte",
                  "86F110410182076504BB\r",
                  UnitSplit::kMessages,
                  {"10 410182076504"}},
        // A bit changed on the bus: read as if whole, 0E would list the codes of 0F.
        SplitCase{"a slow frame whose check byte does not hold",
                  "486B10410184076504F9\r486B184101010000000F\r",
                  UnitSplit::kMalformed,
                  {}},
        SplitCase{
            "codes in a frame whose check byte does not hold", "486B104301330234000071\r", UnitSplit::kMalformed, {}},
        SplitCase{"ISO 14230 with a count that does not match", "85F110410182076504BA\r", UnitSplit::kMalformed, {}},
        SplitCase{"an 11-bit identifier of no unit", "7E00443010133000000\r", UnitSplit::kMalformed, {}},
        SplitCase{"a 29-bit identifier not to the tester", "18DA10F10443010133000000\r", UnitSplit::kMalformed, {}}));

// A text that fills all 255 characters may have lost frames, so the twelve good ones must not be
// reported as if they were the whole answer.
TEST(SplitUnitMessages, AnAnswerLongerThanTheLinkKeepsIsNotRead) {
  // Twelve full frames and a cut one: the link kept 255 characters, the rest was lost.
  std::string lines;
  while (lines.size() < 255) lines += "486B1043030101710420A0\r";
  // Each line is 21 characters with its carriage return, so the loop stops at 13 lines, 273
  // characters. Cutting to 255 leaves twelve whole lines, 252 characters, and "486" of the next.
  lines.resize(255);
  UnitMessage messages[kMaxUnitMessages];
  int count = 0;
  EXPECT_EQ(SplitUnitMessages(Str255(lines), "03", messages, count), UnitSplit::kMalformed);
}

// Here a cut answer can still tell something: a last line without its carriage return is left out
// of the judgement, while each complete line must be a valid frame of the given unit.
TEST(OnlyFramesOf, EveryWholeFrameKeptFromTheOneUnit) {
  struct Case {
    const char* what;
    const char* lines;
    // Written as the split reports it: the third header byte for slow frames, the whole identifier
    // for CAN.
    const char* unit;
    bool one;
  };
  // The check byte decides the last row: 48+6B+10+43+03+01+01+71+04+20 gives A0 modulo 256, so A1
  // fails although the unit is right.
  const Case cases[] = {
      {"slow frames of 10, the last cut", "486B1043030101710420A0\r486B1043030101710420A0\r486B10430", "10", true},
      {"the cut last line of another is not known", "486B1043030101710420A0\r486B18", "10", true},
      {"a whole frame of 18 among them", "486B1043030101710420A0\r486B184307410000000041\r486B10430", "10", false},
      {"the bus init and the echo passed over", "03\rBUSINIT:...OK\r486B1043030101710420A0\r", "10", true},
      {"CAN frames of 7E8 only", "7E8100A430403010171\r7E82104200133000000\r7E8", "7E8", true},
      {"a CAN frame of 7E9", "7E8100A430403010171\r7E90443010741000000\r7E8", "7E8", false},
      {"a line that is no frame", "486B1043030101710420A0\rBUSERROR\r486B10430", "10", false},
      {"a frame of 10 whose check byte does not hold", "486B1043030101710420A1\r486B10430", "10", false},
  };
  // The command "03" makes the line "03" in the fourth row an echo. The description is added to
  // the failure text because all rows share one test.
  for (const Case& c : cases) EXPECT_EQ(OnlyFramesOf(c.lines, "03", c.unit), c.one) << c.what;
}

}  // namespace
