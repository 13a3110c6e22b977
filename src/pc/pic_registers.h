// The master 8259A's ports and the commands a DOS program gives it.
#pragma once

#include <cstdint>

namespace pc::pic {

inline constexpr uint16_t kCommandPort = 0x20;
inline constexpr uint16_t kMaskPort = 0x21;   // OCW1: a set bit masks its IRQ
inline constexpr uint8_t kVectorBase = 0x08;  // IRQ n raises vector 8 + n

inline constexpr uint8_t kEoi = 0x20;          // non-specific end of interrupt
inline constexpr uint8_t kSpecificEoi = 0x60;  // plus the level
inline constexpr uint8_t kEoiMask = 0xE0;
inline constexpr uint8_t kIcw1 = 0x10;
inline constexpr uint8_t kOcw3 = 0x08;  // with kOcw3Mask clear of 0x10
inline constexpr uint8_t kOcw3Mask = 0x18;
inline constexpr uint8_t kReadIrr = 0x0A;  // OCW3: the next read of the command port
inline constexpr uint8_t kReadIsr = 0x0B;

constexpr uint8_t IrqBit(int irq) { return static_cast<uint8_t>(1 << irq); }
constexpr uint8_t IrqVector(int irq) { return static_cast<uint8_t>(kVectorBase + irq); }

}  // namespace pc::pic
