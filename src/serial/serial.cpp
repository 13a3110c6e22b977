/*
 * Drives two UARTs, collecting received bytes in an interrupt handler and polling sent bytes out.
 * The handler puts each byte in at RingHead and SerialReadChar takes it out at RingTail, so each
 * side moves just its own index. With flow control on, the handler holds the sender off when room
 * runs short and the reader lets it go again. SerialOpen must come before SerialClose on a port,
 * since the close puts back the vector that the open saved.
 */
#include "serial/serial.h"

#include "base/globals.h"
#include "pc/api.h"

namespace {
namespace uart = pc::uart;
namespace pic = pc::pic;

constexpr uint8_t kVectors[2] = {uart::kCom1Vector, uart::kCom2Vector};
constexpr uint8_t kMaskBits[2] = {pic::IrqBit(uart::kCom1Irq), pic::IrqBit(uart::kCom2Irq)};
constexpr uint8_t kXon = 17, kXoff = 19;
// The two limits lie apart so that the sender isn't stopped and started at every byte: it is held
// off with more than 3840 bytes waiting and let go with fewer than 3072.
constexpr int kStopBelow = 256;  // free room that holds the sender off
constexpr int kGoAbove = 1024;   // free room that lets it go again
}  // namespace

constexpr uint16_t kCom1 = uart::kCom1Base, kCom2 = uart::kCom2Base;
constexpr uint16_t PortRegisters[2][9] = {
    {kCom1 + uart::kDll, kCom1 + uart::kDlm, kCom1 + uart::kThr, kCom1 + uart::kRbr, kCom1 + uart::kIer,
     kCom1 + uart::kLcr, kCom1 + uart::kMcr, kCom1 + uart::kLsr, kCom1 + uart::kMsr},
    {kCom2 + uart::kDll, kCom2 + uart::kDlm, kCom2 + uart::kThr, kCom2 + uart::kRbr, kCom2 + uart::kIer,
     kCom2 + uart::kLcr, kCom2 + uart::kMcr, kCom2 + uart::kLsr, kCom2 + uart::kMsr},
};
// Checked at compile time, because PortRegister finds the column through PortRegisterOffsets but
// reads the address from this table.
static_assert(
    [] {
      for (int entry = 0; entry < 9; entry++) {
        if (PortRegisters[0][entry] != kCom1 + PortRegisterOffsets[entry]) return false;
        if (PortRegisters[1][entry] != kCom2 + PortRegisterOffsets[entry]) return false;
      }
      return true;
    }(),
    "PortRegisters lists the registers in the order of PortRegisterOffsets");
// 115200 divided by the baud rate: code 7 gives 12 for 9600, code 0 gives 1047 for about 110.
const uint16_t BaudDivisors[12] = {1047, 768, 384, 192, 96, 48, 24, 12, 6, 3, 2, 1};
const uint8_t ParityLcrBits[5] = {0x00, pc::Lcr::ParityOdd, pc::Lcr::ParityEven, pc::Lcr::ParityMark,
                                  pc::Lcr::ParitySpace};
const uint8_t DataBitsLcrBits[4] = {pc::Lcr::Data5, pc::Lcr::Data6, pc::Lcr::Data7, pc::Lcr::Data8};
const uint8_t StopBitsLcrBits[2] = {0x00, pc::Lcr::TwoStop};

QV_GLOBAL uint8_t ReceiveRing[2][kRingSize];
QV_GLOBAL volatile int16_t RingHead[2];
QV_GLOBAL volatile int16_t RingTail[2];
QV_GLOBAL uint8_t FlowControl[2];
QV_GLOBAL volatile bool SenderStopped[2];
QV_GLOBAL SavedVectorEntry SavedVector[2];

// Equal indexes mean an empty ring and give 4096. One slot is never filled, so a full ring gives
// 1, as with head 9 and tail 10.
static int FreeRoom(PortIndex port) {
  int head = RingHead[port], tail = RingTail[port];
  return head < tail ? tail - head : tail - head + kRingSize;
}

static void ReceiveInterrupt(PortIndex port) {
  uint8_t byte = pc::PortIn(PortRegister(port, uart::kRbr));
  int next = (RingHead[port] + 1) % kRingSize;
  // A full ring keeps its backlog: the newest byte is the one lost.
  if (next != RingTail[port]) {
    ReceiveRing[port][RingHead[port]] = byte;
    RingHead[port] = static_cast<int16_t>(next);
    if (FlowControl[port] != kFlowNone && !SenderStopped[port] && FreeRoom(port) < kStopBelow) {
      if (FlowControl[port] == kFlowHardware) {
        uint16_t mcr = PortRegister(port, uart::kMcr);
        pc::PortOut(mcr, static_cast<uint8_t>(pc::PortIn(mcr) & ~pc::Mcr::Rts));
      } else {
        SerialWriteChar(port, kXoff);
      }
      SenderStopped[port] = true;
    }
  }
  // Keeps a new interrupt from nesting between the end-of-interrupt command and the handler's
  // return.
  pc::DisableInterrupts();
  pc::PortOut(pic::kCommandPort, pic::kEoi);
}

static void Com1Interrupt() { ReceiveInterrupt(0); }
static void Com2Interrupt() { ReceiveInterrupt(1); }

// The baud and line-format arguments are table indexes, not the values themselves: 9600 baud with
// 8 data bits is baud 7 and data_bits 3.
void SerialOpen(PortIndex port, BaudCode baud, uint8_t parity, uint8_t data_bits, uint8_t stop_bits, uint8_t flow) {
  SavedVector[port].vector = kVectors[port];
  pc::GetIntVec(kVectors[port], SavedVector[port].address);
  pc::SetIntVec(kVectors[port], pc::HandlerAddress(port == 0 ? Com1Interrupt : Com2Interrupt));
  pc::PortOut(pic::kMaskPort, static_cast<uint8_t>(pc::PortIn(pic::kMaskPort) & ~kMaskBits[port]));

  // With DLAB set, the data and interrupt-enable addresses reach the divisor latch instead.
  // Writing the line format clears it again, which has to happen before IER is written.
  pc::PortOut(PortRegister(port, uart::kLcr), pc::Lcr::Dlab);
  pc::PortOut(PortRegister(port, uart::kDlm), static_cast<uint8_t>(BaudDivisors[baud] >> 8));
  pc::PortOut(PortRegister(port, uart::kDll), static_cast<uint8_t>(BaudDivisors[baud] & 0xFF));
  pc::PortOut(PortRegister(port, uart::kLcr),
              static_cast<uint8_t>(ParityLcrBits[parity] | DataBitsLcrBits[data_bits] | StopBitsLcrBits[stop_bits]));
  pc::PortOut(PortRegister(port, uart::kIer), pc::Ier::RxData);
  // On the PC, OUT2 connects the UART's interrupt line; without it no received byte would raise an
  // interrupt.
  pc::PortOut(PortRegister(port, uart::kMcr), pc::Mcr::Dtr | pc::Mcr::Rts | pc::Mcr::Out2);

  RingHead[port] = 0;
  RingTail[port] = 0;
  FlowControl[port] = flow;
  SenderStopped[port] = false;
}

void SerialClose(PortIndex port) {
  // Masked first, so the line can't interrupt while the port is shut down and the vector changes
  // hands.
  pc::PortOut(pic::kMaskPort, static_cast<uint8_t>(pc::PortIn(pic::kMaskPort) | kMaskBits[port]));
  uint16_t lcr = PortRegister(port, uart::kLcr);
  // DLAB must be off, or the 0 meant for IER would land in the divisor latch.
  pc::PortOut(lcr, static_cast<uint8_t>(pc::PortIn(lcr) & ~pc::Lcr::Dlab));
  pc::PortOut(PortRegister(port, uart::kIer), 0);
  pc::PortOut(PortRegister(port, uart::kMcr), 0);
  pc::SetIntVec(SavedVector[port].vector, SavedVector[port].address);
}

bool SerialCharReady(PortIndex port) { return RingHead[port] != RingTail[port]; }

uint8_t SerialReadChar(PortIndex port) {
  while (RingHead[port] == RingTail[port]) pc::Delay(10);
  uint8_t byte = ReceiveRing[port][RingTail[port]];
  // Moved only after the byte is read: from here on the handler may fill the slot again.
  RingTail[port] = static_cast<int16_t>((RingTail[port] + 1) % kRingSize);
  if (FlowControl[port] != kFlowNone && SenderStopped[port] && FreeRoom(port) > kGoAbove) {
    if (FlowControl[port] == kFlowHardware) {
      uint16_t mcr = PortRegister(port, uart::kMcr);
      pc::PortOut(mcr, static_cast<uint8_t>(pc::PortIn(mcr) | pc::Mcr::Rts));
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
  for (int waited = 0; (pc::PortIn(PortRegister(port, uart::kLsr)) & pc::Lsr::ThrEmpty) == 0; waited++) {
    if (waited >= kTransmitWaitMs) return;
    pc::Delay(1);
  }
  pc::PortOut(PortRegister(port, uart::kThr), byte);
}
