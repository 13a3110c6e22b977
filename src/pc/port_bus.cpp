/*
 * Routes a port access to the device whose mapped range holds the port; unclaimed writes are
 * dropped.
 */
#include "pc/port_bus.h"

#include <algorithm>

namespace pc {

void PortBus::Map(uint16_t first, uint16_t last, IoDevice* device) { ranges_.push_back({first, last, device}); }

void PortBus::Unmap(IoDevice* device) {
  std::erase_if(ranges_, [device](const Range& range) { return range.device == device; });
}

IoDevice* PortBus::Find(uint16_t port) {
  // Ranges are searched in the order they were mapped, so where two overlap the earlier one
  // answers.
  for (const Range& range : ranges_) {
    if (port >= range.first && port <= range.last) return range.device;
  }
  return nullptr;
}

uint8_t PortBus::In(uint16_t port) {
  IoDevice* d = Find(port);
  return d ? d->In(port) : 0xFF;
}

void PortBus::Out(uint16_t port, uint8_t value) {
  if (IoDevice* d = Find(port)) d->Out(port, value);
}

}  // namespace pc
