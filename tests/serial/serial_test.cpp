/*
 * Exercises the serial routines against simulated UARTs with a recording peer on each of two
 * ports. Bytes a peer sends arrive at line speed as machine time advances, and the receive handler
 * stores them in that port's ring until SerialReadChar takes them out. Written bytes travel the
 * other way and end up in the peer's received string. Tests therefore open the port, queue data,
 * let the line settle and only then look at the result.
 */
#include "serial/serial.h"

#include <gtest/gtest.h>

#include "pc/api.h"
#include "support/machine_fixture.h"

namespace {

using testing_support::MachineTest;
using testing_support::RecordingPeer;

class SerialTest : public MachineTest {
 protected:
  SerialTest() {
    machine_.uart(0).Plug(&peer_[0]);
    machine_.uart(1).Plug(&peer_[1]);
  }
  // Lets the line deliver everything the peers queued (a byte a millisecond at 9600).
  void Settle(int ms = 50) { machine_.RunUntil(machine_.Now() + pc::Milliseconds(ms)); }
  // Takes what has arrived so far and stops at the first empty check, so a call made too early
  // returns a partial or empty string.
  std::string ReadAll(PortIndex port) {
    std::string s;
    while (SerialCharReady(port)) s += static_cast<char>(SerialReadChar(port));
    return s;
  }
  RecordingPeer peer_[2];
};

TEST_F(SerialTest, OpenProgramsTheLineAndInstallsTheHandler) {
  pc::FarPtr before = machine_.GetVector(pc::uart::kCom1Vector);
  SerialOpen(0, kBaud9600, kParityNone, kDataBits8, kStopBits1, kFlowNone);
  const pc::Uart8250& u = machine_.uart(0);
  // The divisor is 115200 / 9600 = 12.
  EXPECT_EQ(u.divisor(), 12);
  EXPECT_EQ(u.Line().baud, 9600u);
  // 0x03 selects 8 data bits, no parity and one stop bit, with the divisor latch bit clear again.
  EXPECT_EQ(u.lcr(), 0x03);
  EXPECT_EQ(u.ier(), 0x01);
  // 0x0B is DTR, RTS and OUT2 (1 + 2 + 8); on a PC, OUT2 connects the UART's interrupt to the
  // interrupt controller.
  EXPECT_EQ(u.mcr(), 0x0B);
  EXPECT_EQ(machine_.pic().imr() & pc::pic::IrqBit(pc::uart::kCom1Irq), 0);
  EXPECT_EQ(machine_.GetVector(pc::uart::kCom1Vector).segment, pc::Machine::kProgramCodeSegment);
  EXPECT_EQ(SavedVector[0].address, before);
  // IRQ 4 arrives at vector 8 + 4 = 0x0C. The old address is kept so that closing can put it back.
  EXPECT_EQ(SavedVector[0].vector, 0x0C);
  EXPECT_FALSE(SerialCharReady(0));
}

TEST_F(SerialTest, BytesBothWaysAtTheLineSpeed) {
  SerialOpen(0, kBaud9600, kParityNone, kDataBits8, kStopBits1, kFlowNone);
  peer_[0].Send("41 01 83\r>");
  // A character is 10 bits with start and stop, about 1.04 ms at 9600, so 5 ms covers four whole
  // ones and most of a fifth.
  Settle(5);
  // Five character times have passed: five bytes at most.
  std::string early = ReadAll(0);
  EXPECT_GE(early.size(), 4u);
  EXPECT_LE(early.size(), 5u);
  Settle();
  EXPECT_EQ(early + ReadAll(0), "41 01 83\r>");
  for (char c : std::string("ATZ\r")) SerialWriteChar(0, static_cast<uint8_t>(c));
  Settle();
  EXPECT_EQ(peer_[0].received, "ATZ\r");
}

TEST_F(SerialTest, RingWrapsAtTheEndAndKeepsOrder) {
  SerialOpen(0, kBaud115200, kParityNone, kDataBits8, kStopBits1, kFlowNone);
  std::string all;
  for (int i = 0; i < 4100; i++) all += static_cast<char>('a' + i % 26);
  std::string got;
  // Reading after each 100 bytes keeps the ring far from full while its head passes the end. At
  // 115200 such a chunk takes about 9 ms, well within the 20 allowed.
  for (int i = 0; i < 4100; i += 100) {
    peer_[0].Send(all.substr(i, 100));
    Settle(20);
    got += ReadAll(0);
  }
  EXPECT_EQ(got, all);
  EXPECT_EQ(RingHead[0], 4100 % kRingSize);  // the 4097th byte went into slot 0
}

TEST_F(SerialTest, TwoPortsKeepApart) {
  SerialOpen(0, kBaud9600, kParityNone, kDataBits8, kStopBits1, kFlowNone);
  SerialOpen(1, kBaud19200, kParityNone, kDataBits8, kStopBits1, kFlowNone);
  peer_[0].Send("ELM");
  peer_[1].Send("lcd");
  Settle();
  EXPECT_EQ(ReadAll(0), "ELM");
  EXPECT_EQ(ReadAll(1), "lcd");
  SerialWriteChar(1, 'X');
  Settle();
  EXPECT_EQ(peer_[1].received, "X");
  EXPECT_EQ(peer_[0].received, "");
}

TEST_F(SerialTest, HardwareFlowControlHysteresis) {
  SerialOpen(0, kBaud115200, kParityNone, kDataBits8, kStopBits1, kFlowHardware);
  peer_[0].Send(std::string(3840, 'x'));
  // 3840 bytes need about 333 ms at 115200. They leave 4096 - 3840 = 256 slots free, the last
  // count at which RTS stays on.
  Settle(400);
  EXPECT_TRUE(machine_.uart(0).mcr() & pc::Mcr::Rts);
  EXPECT_FALSE(SenderStopped[0]);
  peer_[0].Send("y");  // the 3841st unread byte: 255 free
  Settle();
  EXPECT_FALSE(machine_.uart(0).mcr() & pc::Mcr::Rts);
  EXPECT_TRUE(SenderStopped[0]);
  // Reading until 1024 are free keeps it off; the read that makes 1025 lets go.
  for (int i = 0; i < 3841 - 3072; i++) SerialReadChar(0);
  EXPECT_FALSE(machine_.uart(0).mcr() & pc::Mcr::Rts);
  SerialReadChar(0);
  EXPECT_TRUE(machine_.uart(0).mcr() & pc::Mcr::Rts);
  EXPECT_FALSE(SenderStopped[0]);
}

TEST_F(SerialTest, SoftwareFlowControlSendsXoffAndXon) {
  SerialOpen(0, kBaud115200, kParityNone, kDataBits8, kStopBits1, kFlowSoftware);
  peer_[0].Send(std::string(3841, 'x'));
  Settle(400);
  // One XOFF (0x13) goes out when the 3841st byte leaves 255 slots free.
  EXPECT_EQ(peer_[0].received, "\x13");
  while (SerialCharReady(0)) SerialReadChar(0);
  // XON (0x11) has to cross the line before the peer records it, hence the wait after the ring is
  // drained.
  Settle();
  EXPECT_EQ(peer_[0].received, "\x13\x11");
}

TEST_F(SerialTest, FullRingDropsTheNewestByteAndKeepsTheBacklog) {
  SerialOpen(0, kBaud115200, kParityNone, kDataBits8, kStopBits1, kFlowNone);
  // 4095 unread bytes fill the 4096-slot ring, so both later bytes must be dropped without
  // disturbing the backlog.
  std::string first(4095, 'a');
  peer_[0].Send(first);
  Settle(400);
  peer_[0].Send("bc");
  Settle();
  EXPECT_TRUE(SerialCharReady(0));
  EXPECT_EQ(ReadAll(0), first);
}

TEST_F(SerialTest, CloseLeavesEverythingQuiet) {
  pc::FarPtr before = machine_.GetVector(pc::uart::kCom2Vector);
  uint8_t mask_before = machine_.pic().imr();
  SerialOpen(1, kBaud9600, kParityNone, kDataBits8, kStopBits1, kFlowNone);
  peer_[1].Send("junk");
  Settle();
  SerialClose(1);
  EXPECT_EQ(machine_.GetVector(pc::uart::kCom2Vector), before);
  // Bit 0x08 is IRQ 3, COM2's line. Closing leaves it masked whatever its state was before
  // opening.
  EXPECT_EQ(machine_.pic().imr(), mask_before | 0x08);
  EXPECT_EQ(machine_.uart(1).ier(), 0);
  EXPECT_EQ(machine_.uart(1).mcr(), 0);
  // With the divisor latch bit clear, the port at base + 1 reaches the interrupt enable register
  // and not the divisor.
  EXPECT_EQ(machine_.uart(1).lcr() & 0x80, 0);
  // The ring stays as it was; nothing more arrives in it.
  int16_t head = RingHead[1];
  peer_[1].Send("more");
  Settle();
  EXPECT_EQ(RingHead[1], head);
}

// A UART whose transmitter never reports ready, and counts what it was handed.
using namespace pc::uart;
class StuckUart : public pc::IoDevice {
 public:
  // A line status of 0 has the transmitter-empty bit clear however often it is polled; other
  // registers read 0xFF.
  uint8_t In(uint16_t port) override { return port == kCom1Base + kLsr ? 0x00 : 0xFF; }
  void Out(uint16_t port, uint8_t) override { writes += port == kCom1Base + kThr; }
  int writes = 0;
};

TEST_F(SerialTest, WriteGivesUpOnATransmitterThatNeverEmpties) {
  StuckUart stuck;
  // The real UART has to give up its port range before the stuck one is mapped over the same
  // addresses.
  machine_.ports().Unmap(&machine_.uart(0));
  machine_.ports().Map(kCom1Base, kCom1Base + kPortCount - 1, &stuck);
  pc::Time start = machine_.Now();
  SerialWriteChar(0, 'x');
  pc::Time took = machine_.Now() - start;
  EXPECT_GE(took, pc::Milliseconds(kTransmitWaitMs));
  EXPECT_LT(took, pc::Milliseconds(kTransmitWaitMs + 50));
  // After the timeout the byte is dropped, not forced into the transmit register.
  EXPECT_EQ(stuck.writes, 0);
}

}  // namespace
