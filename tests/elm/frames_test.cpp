// A line with the headers on read as one frame: who sent it, its data, whether its
// check byte holds; and a CAN frame's protocol byte.
#include "elm/frames.h"

#include <gtest/gtest.h>

namespace {

TEST(ReadFrameLine, TheSenderTheDataTheCheckByte) {
  struct Case {
    const char* line;
    FrameKind kind;
    const char* header;
    const char* sender;
    const char* data;
    bool whole;
  } cases[] = {
      {"7E80641018407650400", FrameKind::kCan, "7E8", "7E8", "0641018407650400", true},
      {"7EF0144", FrameKind::kCan, "7EF", "7EF", "0144", true},  // a clone that does not pad
      {"18DAF1100641018407650400", FrameKind::kCan, "18DAF110", "18DAF110", "0641018407650400", true},
      {"486B10410184076504F9", FrameKind::kSlow, "486B10", "10", "410184076504", true},      // the sum
      {"486B10430133023400006E", FrameKind::kSlow, "486B10", "10", "43013302340000", true},  // J1850's CRC
      {"416B104301330000000021", FrameKind::kSlow, "416B10", "10", "43013300000000", true},
      {"86F110410182076504BB", FrameKind::kSlow, "86F110", "10", "410182076504", true},
      {"486B10410184076504F8", FrameKind::kSlow, "486B10", "10", "410184076504", false},  // neither
      {"85F110410182076504BA", FrameKind::kSlow, "85F110", "10", "410182076504", false},  // 5 counted, 6 sent
      {"7E00443010133000000", FrameKind::kNone, "", "", "", false},                       // the tester's
      {"8210F1010084", FrameKind::kNone, "", "", "", false},  // the tester's own KWP request, echoed
      {"18DA10F10443010133000000", FrameKind::kNone, "", "", "", false},
      {"486B1041", FrameKind::kNone, "", "", "", false},
      {"410182076504", FrameKind::kNone, "", "", "", false},
      {"NODATA", FrameKind::kNone, "", "", "", false},
  };
  for (const Case& c : cases) {
    Frame f = ReadFrameLine(c.line);
    EXPECT_EQ(f.kind, c.kind) << c.line;
    EXPECT_EQ(f.header.ToStd(), c.header) << c.line;
    EXPECT_EQ(f.sender.ToStd(), c.sender) << c.line;
    EXPECT_EQ(f.data.ToStd(), c.data) << c.line;
    EXPECT_EQ(f.whole, c.whole) << c.line;
  }
}

TEST(ReadIsoTp, TheProtocolByte) {
  struct Case {
    const char* data;
    IsoTpKind kind;
    int length;
    int sequence;
    const char* bytes;
  } cases[] = {
      {"0641018407650400", IsoTpKind::kSingle, 6, 0, "410184076504"},
      {"0144", IsoTpKind::kSingle, 1, 0, "44"},
      {"100A430403010171", IsoTpKind::kFirst, 10, 0, "430403010171"},
      {"1FFF", IsoTpKind::kInvalid, 0, 0, ""},  // no byte of the message
      {"2F04200133000000", IsoTpKind::kConsecutive, 0, 15, "04200133000000"},
      {"3000000000000000", IsoTpKind::kFlowControl, 0, 0, ""},
      {"0841018407650400", IsoTpKind::kInvalid, 0, 0, ""},  // eight would not fit
      {"06430201", IsoTpKind::kInvalid, 0, 0, ""},          // more than came
      {"0043020133023400", IsoTpKind::kInvalid, 0, 0, ""},  // none
      {"1005430401330201", IsoTpKind::kInvalid, 0, 0, ""},  // a single frame would hold it
      {"1007430301330171", IsoTpKind::kInvalid, 0, 0, ""},  // seven bytes too
      {"1008430301330171", IsoTpKind::kFirst, 8, 0, "430301330171"},
      {"064302013302340000", IsoTpKind::kInvalid, 0, 0, ""},  // nine bytes
      {"4000000000000000", IsoTpKind::kInvalid, 0, 0, ""},
      {"", IsoTpKind::kInvalid, 0, 0, ""},
  };
  for (const Case& c : cases) {
    IsoTpFrame f = ReadIsoTp(c.data);
    EXPECT_EQ(f.kind, c.kind) << c.data;
    EXPECT_EQ(f.length, c.length) << c.data;
    EXPECT_EQ(f.sequence, c.sequence) << c.data;
    EXPECT_EQ(f.bytes.ToStd(), c.bytes) << c.data;
  }
}

}  // namespace
