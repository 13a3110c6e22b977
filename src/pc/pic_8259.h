// The master 8259A as the BIOS leaves it: edge-triggered, vectors 08h-0Fh, fully nested
// priority (IRQ 0 highest). Only OCW1 (mask), non-specific EOI and the IRR/ISR reads
// of OCW3 matter to a DOS program.
#pragma once

#include <cstdint>

#include "pc/pic_registers.h"
#include "pc/port_bus.h"

namespace pc {

class Pic8259 : public IoDevice {
 public:
  uint8_t In(uint16_t port) override;
  void Out(uint16_t port, uint8_t value) override;

  // A device's interrupt line; a rising edge requests the interrupt.
  void SetLine(int irq, bool level);
  // The highest-priority request that the mask and the in-service level let through.
  bool Pending(int* irq) const;
  // The CPU takes the interrupt: request -> in service.
  uint8_t Acknowledge(int irq);

  uint8_t imr() const { return imr_; }
  uint8_t irr() const { return irr_; }
  uint8_t isr() const { return isr_; }

 private:
  uint8_t imr_ = 0xB8;  // as a BIOS leaves it: timer, keyboard, cascade, IRQ 6 open
  uint8_t irr_ = 0;
  uint8_t isr_ = 0;
  uint8_t lines_ = 0;
  bool read_isr_ = false;
};

}  // namespace pc
