// What is plugged into a COM port: it sees only the bytes on the line, at the line's
// speed, as the real peripheral would.
#pragma once

#include <cstddef>
#include <cstdint>

#include "pc/time.h"
#include "pc/uart_registers.h"

namespace pc {

struct LineSettings {
  uint32_t baud = 0;  // 0 until the divisor latch is programmed
  uint8_t lcr = 0;
  uint8_t mcr = 0;
  bool operator==(const LineSettings&) const = default;
};

// One character on the line with these settings: start bit, 5 to 8 data bits, parity,
// 1 or 2 stop bits (1.5 counts as 2).
constexpr Time CharTime(const LineSettings& line) {
  int bits = 1 + 5 + (line.lcr & Lcr::WordLengthMask) + ((line.lcr & Lcr::Parity) ? 1 : 0) +
             ((line.lcr & Lcr::TwoStop) ? 2 : 1);
  return CharacterTime(line.baud, bits);
}

class SerialLink;

class SerialDevice {
 public:
  virtual ~SerialDevice() = default;
  // The port this device is plugged into; it sends through it.
  virtual void Attach(SerialLink* link) { link_ = link; }
  // A character from the PC has arrived in full; `line` is how the PC sent it.
  virtual void ReceiveFromPc(uint8_t byte, const LineSettings& line) = 0;
  // The PC changed the line speed, format or modem lines.
  virtual void LineChanged(const LineSettings& line) { (void)line; }

 protected:
  SerialLink* link_ = nullptr;
};

// The PC's side of the line, as a device sees it.
class SerialLink {
 public:
  virtual ~SerialLink() = default;
  // Queues a byte towards the PC; it arrives one character time after the previous.
  virtual void SendToPc(uint8_t byte) = 0;
  virtual const LineSettings& Line() const = 0;
  // Bytes queued towards the PC that have not yet reached the receive register.
  virtual size_t PendingToPc() const = 0;
};

}  // namespace pc
