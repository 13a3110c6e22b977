#include "serial/serial.h"

#include "base/globals.h"
#include "pc/api.h"

namespace {
// Entries of PortRegisters.
enum { kDll, kDlm, kThr, kRbr, kIer, kLcr, kMcr, kLsr, kMsr };

constexpr uint8_t kVectors[2] = {0x0C, 0x0B};
constexpr uint8_t kMaskBits[2] = {0x10, 0x08};
constexpr uint8_t kXon = 17, kXoff = 19;
constexpr int kStopBelow = 256;  // free room that holds the sender off
constexpr int kGoAbove = 1024;   // free room that lets it go again
}  // namespace

const uint16_t PortRegisters[2][9] = {
    {0x3F8, 0x3F9, 0x3F8, 0x3F8, 0x3F9, 0x3FB, 0x3FC, 0x3FD, 0x3FE},
    {0x2F8, 0x2F9, 0x2F8, 0x2F8, 0x2F9, 0x2FB, 0x2FC, 0x2FD, 0x2FE},
};
const uint16_t BaudDivisors[12] = {1047, 768, 384, 192, 96, 48, 24, 12, 6, 3, 2, 1};
const uint8_t ParityLcrBits[5] = {0x00, 0x08, 0x18, 0x28, 0x38};
const uint8_t DataBitsLcrBits[4] = {0x00, 0x01, 0x02, 0x03};
const uint8_t StopBitsLcrBits[2] = {0x00, 0x04};

QV_GLOBAL uint8_t ReceiveRing[2][kRingSize];
QV_GLOBAL volatile int16_t RingHead[2];
QV_GLOBAL volatile int16_t RingTail[2];
QV_GLOBAL uint8_t FlowControl[2];
QV_GLOBAL volatile bool SenderStopped[2];
QV_GLOBAL SavedVectorEntry SavedVector[2];

static int FreeRoom(PortIndex port) {
  int head = RingHead[port], tail = RingTail[port];
  return head < tail ? tail - head : tail - head + kRingSize;
}

static void ReceiveInterrupt(PortIndex port) {
  uint8_t byte = pc::PortIn(PortRegisters[port][kRbr]);
  int next = (RingHead[port] + 1) % kRingSize;
  // A full ring keeps its backlog: the newest byte is the one lost.
  if (next != RingTail[port]) {
    ReceiveRing[port][RingHead[port]] = byte;
    RingHead[port] = static_cast<int16_t>(next);
    if (FlowControl[port] != 0 && !SenderStopped[port] && FreeRoom(port) < kStopBelow) {
      if (FlowControl[port] == 1) {
        uint16_t mcr = PortRegisters[port][kMcr];
        pc::PortOut(mcr, static_cast<uint8_t>(pc::PortIn(mcr) & ~0x02));
      } else {
        SerialWriteChar(port, kXoff);
      }
      SenderStopped[port] = true;
    }
  }
  pc::DisableInterrupts();
  pc::PortOut(0x20, 0x20);
}

static void Com1Interrupt() { ReceiveInterrupt(0); }
static void Com2Interrupt() { ReceiveInterrupt(1); }

void SerialOpen(PortIndex port, BaudCode baud, uint8_t parity, uint8_t data_bits, uint8_t stop_bits, uint8_t flow) {
  SavedVector[port].vector = kVectors[port];
  pc::GetIntVec(kVectors[port], SavedVector[port].address);
  pc::SetIntVec(kVectors[port], pc::HandlerAddress(port == 0 ? Com1Interrupt : Com2Interrupt));
  pc::PortOut(0x21, static_cast<uint8_t>(pc::PortIn(0x21) & ~kMaskBits[port]));

  pc::PortOut(PortRegisters[port][kLcr], 0x80);
  pc::PortOut(PortRegisters[port][kDlm], static_cast<uint8_t>(BaudDivisors[baud] >> 8));
  pc::PortOut(PortRegisters[port][kDll], static_cast<uint8_t>(BaudDivisors[baud] & 0xFF));
  pc::PortOut(PortRegisters[port][kLcr],
              static_cast<uint8_t>(ParityLcrBits[parity] | DataBitsLcrBits[data_bits] | StopBitsLcrBits[stop_bits]));
  pc::PortOut(PortRegisters[port][kIer], 0x01);
  pc::PortOut(PortRegisters[port][kMcr], 0x0B);

  RingHead[port] = 0;
  RingTail[port] = 0;
  FlowControl[port] = flow;
  SenderStopped[port] = false;
}

void SerialClose(PortIndex port) {
  pc::PortOut(0x21, static_cast<uint8_t>(pc::PortIn(0x21) | kMaskBits[port]));
  uint16_t lcr = PortRegisters[port][kLcr];
  pc::PortOut(lcr, static_cast<uint8_t>(pc::PortIn(lcr) & ~0x80));
  pc::PortOut(PortRegisters[port][kIer], 0);
  pc::PortOut(PortRegisters[port][kMcr], 0);
  pc::SetIntVec(SavedVector[port].vector, SavedVector[port].address);
}

bool SerialCharReady(PortIndex port) { return RingHead[port] != RingTail[port]; }

uint8_t SerialReadChar(PortIndex port) {
  while (RingHead[port] == RingTail[port]) pc::Delay(10);
  uint8_t byte = ReceiveRing[port][RingTail[port]];
  RingTail[port] = static_cast<int16_t>((RingTail[port] + 1) % kRingSize);
  if (FlowControl[port] != 0 && SenderStopped[port] && FreeRoom(port) > kGoAbove) {
    if (FlowControl[port] == 1) {
      uint16_t mcr = PortRegisters[port][kMcr];
      pc::PortOut(mcr, static_cast<uint8_t>(pc::PortIn(mcr) | 0x02));
    } else {
      SerialWriteChar(port, kXon);
    }
    SenderStopped[port] = false;
  }
  return byte;
}

void SerialWriteChar(PortIndex port, uint8_t byte) {
  // A transmitter that never empties would hold the program for good; after the
  // bound the byte is given up.
  for (int waited = 0; (pc::PortIn(PortRegisters[port][kLsr]) & 0x20) == 0; waited++) {
    if (waited >= kTransmitWaitMs) return;
    pc::Delay(1);
  }
  pc::PortOut(PortRegisters[port][kThr], byte);
}
