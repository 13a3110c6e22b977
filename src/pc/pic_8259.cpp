#include "pc/pic_8259.h"

namespace pc {

uint8_t Pic8259::In(uint16_t port) {
  if (port == pic::kMaskPort) return imr_;
  return read_isr_ ? isr_ : irr_;
}

void Pic8259::Out(uint16_t port, uint8_t value) {
  if (port == pic::kMaskPort) {
    imr_ = value;
    return;
  }
  if (value & pic::kIcw1) {  // a re-initialisation; the BIOS set-up stays
    irr_ = isr_ = 0;
    return;
  }
  if ((value & pic::kOcw3Mask) == pic::kOcw3) {
    if (value & 0x02) read_isr_ = value & 0x01;  // a read command: IRR or ISR
    return;
  }
  if ((value & pic::kEoiMask) == pic::kEoi) {  // the highest level in service ends
    for (int i = 0; i < 8; i++) {
      if (isr_ & (1 << i)) {
        isr_ &= static_cast<uint8_t>(~(1 << i));
        break;
      }
    }
  } else if ((value & pic::kEoiMask) == pic::kSpecificEoi) {
    isr_ &= static_cast<uint8_t>(~(1 << (value & 7)));
  }
}

void Pic8259::SetLine(int irq, bool level) {
  uint8_t bit = static_cast<uint8_t>(1 << irq);
  if (level && !(lines_ & bit)) irr_ |= bit;
  if (level) {
    lines_ |= bit;
  } else {
    lines_ &= static_cast<uint8_t>(~bit);
    irr_ &= static_cast<uint8_t>(~bit);  // a request withdrawn before it is taken is lost
  }
}

bool Pic8259::Pending(int* irq) const {
  uint8_t want = irr_ & static_cast<uint8_t>(~imr_);
  for (int i = 0; i < 8; i++) {
    if (isr_ & (1 << i)) return false;  // nothing of lower priority gets through
    if (want & (1 << i)) {
      *irq = i;
      return true;
    }
  }
  return false;
}

uint8_t Pic8259::Acknowledge(int irq) {
  irr_ &= static_cast<uint8_t>(~(1 << irq));
  isr_ |= static_cast<uint8_t>(1 << irq);
  return pic::IrqVector(irq);
}

}  // namespace pc
