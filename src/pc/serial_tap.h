// What a watcher of a COM line sees where the UART meets the device plugged into it,
// in time order: a recorder of the line, say. It sees the line and changes nothing on it.
#pragma once

#include <cstdint>

#include "pc/serial_device.h"
#include "pc/time.h"

namespace pc {

class SerialTap {
 public:
  virtual ~SerialTap() = default;
  // A device was plugged into the port, or taken out.
  virtual void Plugged(Time at, bool plugged) = 0;
  // A character from the PC has gone out in full (not in loopback, where it never
  // reaches the line).
  virtual void FromPc(Time at, uint8_t byte) = 0;
  // The device has handed the UART a character; it arrives paced at the line's speed.
  virtual void ToPc(Time at, uint8_t byte) = 0;
  // Speed, format, break or modem lines changed (also while the divisor latch is open).
  virtual void LineChanged(Time at, const LineSettings& line) = 0;
};

}  // namespace pc
