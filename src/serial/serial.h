// Interrupt-driven driver for the 8250/16450 UARTs on COM1 and COM2. Received bytes go
// into a 4096-byte ring per port; transmission is polled.
#pragma once

#include <cstdint>

#include "base/types.h"
#include "pc/api.h"

constexpr int kRingSize = 4096;

extern const uint16_t PortRegisters[2][9];
// The registers whose addresses PortRegisters holds, in its order, by the UART's names
// (pc/uart_registers.h): offsets from a port's base.
constexpr uint16_t PortRegisterOffsets[9] = {pc::uart::kDll, pc::uart::kDlm, pc::uart::kThr,
                                             pc::uart::kRbr, pc::uart::kIer, pc::uart::kLcr,
                                             pc::uart::kMcr, pc::uart::kLsr, pc::uart::kMsr};
// The entry of PortRegisters for a register; those that share an address share one.
constexpr int PortRegisterEntry(uint16_t reg) {
  int entry = 0;
  while (PortRegisterOffsets[entry] != reg) entry++;
  return entry;
}
// The address of a port's register, as PortRegisters gives it: PortRegister(port, uart::kLsr).
inline uint16_t PortRegister(PortIndex port, uint16_t reg) { return PortRegisters[port][PortRegisterEntry(reg)]; }
extern const uint16_t BaudDivisors[12];
extern const uint8_t ParityLcrBits[5];
extern const uint8_t DataBitsLcrBits[4];
extern const uint8_t StopBitsLcrBits[2];

struct SavedVectorEntry {
  pc::FarPtr address;
  uint8_t vector;
};

extern uint8_t ReceiveRing[2][kRingSize];
extern volatile int16_t RingHead[2];
extern volatile int16_t RingTail[2];
extern uint8_t FlowControl[2];
extern volatile bool SenderStopped[2];
extern SavedVectorEntry SavedVector[2];

void SerialOpen(PortIndex port, BaudCode baud, uint8_t parity, uint8_t data_bits, uint8_t stop_bits, uint8_t flow);
void SerialClose(PortIndex port);
bool SerialCharReady(PortIndex port);
uint8_t SerialReadChar(PortIndex port);
void SerialWriteChar(PortIndex port, uint8_t byte);

// How long SerialWriteChar waits for the transmitter before it gives the byte up.
constexpr int kTransmitWaitMs = 500;

// The codes SerialOpen takes: a BaudCode indexes BaudDivisors, the line-format codes
// index the three tables of line-control bits.
constexpr BaudCode kBaud110 = 0;
constexpr BaudCode kBaud1200 = 4;
constexpr BaudCode kBaud2400 = 5;
constexpr BaudCode kBaud9600 = 7;
constexpr BaudCode kBaud19200 = 8;
constexpr BaudCode kBaud38400 = 9;
constexpr BaudCode kBaud57600 = 10;
constexpr BaudCode kBaud115200 = 11;
constexpr uint8_t kParityNone = 0, kParityOdd = 1, kParityEven = 2, kParityMark = 3, kParitySpace = 4;
constexpr uint8_t kDataBits5 = 0, kDataBits6 = 1, kDataBits7 = 2, kDataBits8 = 3;
constexpr uint8_t kStopBits1 = 0, kStopBits2 = 1;
constexpr uint8_t kFlowNone = 0, kFlowHardware = 1, kFlowSoftware = 2;
