// The I/O port space. A chip claims a range of ports; nobody answers the rest, and
// the data lines float high, so those read 0xFF.
#pragma once

#include <cstdint>
#include <vector>

namespace pc {

class IoDevice {
 public:
  virtual ~IoDevice() = default;
  virtual uint8_t In(uint16_t port) = 0;
  virtual void Out(uint16_t port, uint8_t value) = 0;
};

class PortBus {
 public:
  void Map(uint16_t first, uint16_t last, IoDevice* device);
  void Unmap(IoDevice* device);
  uint8_t In(uint16_t port);
  void Out(uint16_t port, uint8_t value);

 private:
  struct Range {
    uint16_t first, last;
    IoDevice* device;
  };
  IoDevice* Find(uint16_t port);
  std::vector<Range> ranges_;
};

}  // namespace pc
