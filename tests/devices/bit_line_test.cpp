#include "devices/bit_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/elm_fixture.h"

namespace {

using devices::BitLine;
using devices::FrameFormat;

FrameFormat Format(uint32_t baud, int data_bits = 8, FrameFormat::Parity parity = FrameFormat::Parity::kNone) {
  FrameFormat f;
  f.baud = baud;
  f.data_bits = data_bits;
  f.parity = parity;
  return f;
}

// Sends the bytes back to back from time 0 and reads everything the receiver makes of them.
std::vector<uint8_t> Through(const FrameFormat& sender, const FrameFormat& receiver,
                             const std::vector<uint8_t>& bytes) {
  BitLine line(receiver);
  pc::Time t{};
  for (uint8_t b : bytes) {
    line.Send(t, b, sender);
    t += sender.CharTime();
  }
  return line.Decode(pc::Seconds(10));
}

TEST(BitLineTest, SameFormatGivesTheBytes) {
  std::vector<uint8_t> bytes{'A', 'T', 'Z', '\r', 0x00, 0xFF, 0x55, 0xAA};
  EXPECT_EQ(Through(Format(9600), Format(9600), bytes), bytes);
  // A receiver a percent off still samples every bit in its cell, as on a real line.
  EXPECT_EQ(Through(Format(9600), Format(9700), bytes), bytes);
  EXPECT_EQ(Through(Format(9600), Format(9500), bytes), bytes);
}

TEST(BitLineTest, TwiceTheSpeedSamplesEachBitTwice) {
  // At 19200 the receiver's bit cells are half the sender's: 0x55 (bits 1010 1010 after
  // the start bit) reads as 0 1 1 0 0 1 1 0 with the stop sample on data bit 3, a 0
  // (framing error, byte kept); it starts again at the next fall, on data bit 5.
  EXPECT_EQ(Through(Format(9600), Format(19200), {0x55}), (std::vector<uint8_t>{0x66, 0xE6}));
}

TEST(BitLineTest, ParityBitReadAsData) {
  // 7 data bits and even parity: 'A' (0x41, two ones) goes with a 0 parity bit, 'C'
  // (0x43, three ones) with a 1, which an 8N1 receiver takes as bit 7.
  FrameFormat seven_even = Format(9600, 7, FrameFormat::Parity::kEven);
  EXPECT_EQ(Through(seven_even, Format(9600), {'A', 'C'}), (std::vector<uint8_t>{0x41, 0xC3}));
}

TEST(BitLineTest, WaitsForTheWholeCharacter) {
  BitLine line(Format(9600));
  line.Send(pc::Time{}, 'E', Format(9600));
  pc::Time last = line.PendingUntil();
  // The stop bit's sample, half a bit before the character ends.
  EXPECT_EQ(last, pc::Nanoseconds(9 * 1000000000LL / 9600 + 500000000LL / 9600));
  EXPECT_TRUE(line.Decode(last).empty());
  EXPECT_EQ(line.Decode(last + pc::Nanoseconds(1)), (std::vector<uint8_t>{'E'}));
  EXPECT_EQ(line.PendingUntil(), pc::kNever);
}

TEST(BitLineTest, FormatFromTheLineControlRegister) {
  pc::LineSettings line{2400, pc::Lcr::Data7 | pc::Lcr::ParityEven, 0};
  FrameFormat f = FrameFormat::FromLine(line);
  EXPECT_EQ(f, Format(2400, 7, FrameFormat::Parity::kEven));
  EXPECT_EQ(f.Bits(), 10);
  line.lcr = pc::Lcr::Data8 | pc::Lcr::ParityMark | pc::Lcr::TwoStop;
  f = FrameFormat::FromLine(line);
  EXPECT_EQ(f.parity, FrameFormat::Parity::kMark);
  EXPECT_EQ(f.stop_bits, 2);
  EXPECT_EQ(f.Bits(), 12);
}

// The chip and a PC whose UART is set up otherwise.
struct MismatchCase {
  const char* what;
  uint32_t chip_baud;
  BaudCode pc_baud;
  uint8_t data_bits, parity;  // as SerialOpen takes them
  bool understood;
  const char* heard = nullptr;  // what the chip hears of "ATI\r", where it is certain
};

std::ostream& operator<<(std::ostream& os, const MismatchCase& c) { return os << c.what; }

class ElmLineTest : public testing_support::ElmTest, public ::testing::WithParamInterface<MismatchCase> {};

TEST_P(ElmLineTest, MismatchedLineGivesGarbageBothWays) {
  const MismatchCase& c = GetParam();
  devices::Scenario s = devices::DemoScenario();
  s.chip.baud = c.chip_baud;
  Plug(s, c.pc_baud, c.data_bits, c.parity);
  std::string answer = Exchange("ATI", pc::Seconds(2));
  if (c.understood) {
    EXPECT_EQ(chip().heard(), "ATI\r");
    EXPECT_EQ(answer, "ATI\rELM323 v2.0\r\r>");
    return;
  }
  EXPECT_TRUE(chip().commands().empty());
  if (c.heard) {
    EXPECT_EQ(chip().heard(), c.heard);
    return;
  }
  // Both ends hear something, but not what the other sent.
  EXPECT_FALSE(chip().heard().empty());
  EXPECT_EQ(chip().heard().find("ATI"), std::string::npos) << chip().heard();
  EXPECT_FALSE(answer.empty());
  EXPECT_EQ(answer.find("ELM"), std::string::npos) << answer;
  EXPECT_EQ(answer.find("ATI"), std::string::npos) << answer;
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ElmLineTest,
    ::testing::Values(MismatchCase{"both at 9600, 8N1", 9600, kBaud9600, kDataBits8, kParityNone, true},
                      MismatchCase{"a chip at 38400, the PC at 9600", 38400, kBaud9600, kDataBits8, kParityNone, false},
                      MismatchCase{"the PC at 19200", 9600, kBaud19200, kDataBits8, kParityNone, false},
                      MismatchCase{"the PC at 2400", 9600, kBaud2400, kDataBits8, kParityNone, false},
                      // The parity bit lands in bit 7: 'T', 'I' and CR have an odd number of ones.
                      MismatchCase{"the PC sends 7 bits, even parity", 9600, kBaud9600, kDataBits7, kParityEven, false,
                                   "A\xD4\xC9\x8D"},
                      MismatchCase{"the PC sends 7 bits, mark parity", 9600, kBaud9600, kDataBits7, kParityMark, false,
                                   "\xC1\xD4\xC9\x8D"}));

}  // namespace
