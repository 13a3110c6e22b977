// The game port at 0x201: a write fires the four one-shots; a read gives the axis bits
// while they run and the button bits as the attached controller drives them.
#pragma once

#include <cstdint>

#include "pc/port_bus.h"

namespace pc {

// What is plugged into the game port.
class GamePortDevice {
 public:
  virtual ~GamePortDevice() = default;
  // The one-shots were fired.
  virtual void Trigger() {}
  // The port's value at a read; axis one-shots count reads, not host time, so one
  // stick position gives one reading on any host.
  virtual uint8_t Read() = 0;
};

class GamePort : public IoDevice {
 public:
  uint8_t In(uint16_t port) override;
  void Out(uint16_t port, uint8_t value) override;
  void Plug(GamePortDevice* device) { device_ = device; }
  GamePortDevice* device() const { return device_; }
  uint64_t reads() const { return reads_; }

 private:
  GamePortDevice* device_ = nullptr;
  uint64_t reads_ = 0;
};

}  // namespace pc
