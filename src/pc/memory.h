// The first megabyte: linear addresses wrapping at 1 MB, as on an 8086. The BIOS data
// area and video memory are bytes of it, never side copies.
#pragma once

#include <cstdint>
#include <vector>

namespace pc {

// Holds the megabyte in one flat buffer and turns every segment:offset pair into an index into it.
// Word and long accesses are built from byte accesses, low byte first, so they all share one
// address calculation.
class Memory {
 public:
  Memory() : bytes_(0x100000, 0) {}

  uint8_t* Linear(uint16_t segment, uint16_t offset) { return &bytes_[Address(segment, offset)]; }
  const uint8_t* Linear(uint16_t segment, uint16_t offset) const { return &bytes_[Address(segment, offset)]; }
  uint8_t PeekB(uint16_t segment, uint16_t offset) const { return *Linear(segment, offset); }
  uint16_t PeekW(uint16_t segment, uint16_t offset) const {
    // The offset wraps at 16 bits before the segment is added, so a word at offset FFFF takes its
    // high byte from offset 0 of the same segment.
    return static_cast<uint16_t>(PeekB(segment, offset) | (PeekB(segment, static_cast<uint16_t>(offset + 1)) << 8));
  }
  uint32_t PeekL(uint16_t segment, uint16_t offset) const {
    return PeekW(segment, offset) | (static_cast<uint32_t>(PeekW(segment, static_cast<uint16_t>(offset + 2))) << 16);
  }
  void PokeB(uint16_t segment, uint16_t offset, uint8_t v) { *Linear(segment, offset) = v; }
  void PokeW(uint16_t segment, uint16_t offset, uint16_t v) {
    PokeB(segment, offset, static_cast<uint8_t>(v));
    PokeB(segment, static_cast<uint16_t>(offset + 1), static_cast<uint8_t>(v >> 8));
  }
  void PokeL(uint16_t segment, uint16_t offset, uint32_t v) {
    PokeW(segment, offset, static_cast<uint16_t>(v));
    PokeW(segment, static_cast<uint16_t>(offset + 2), static_cast<uint16_t>(v >> 16));
  }

 private:
  static uint32_t Address(uint16_t segment, uint16_t offset) {
    // The mask keeps the index inside the buffer: FFFF:0010 gives FFFF0 + 10 = 100000, which
    // becomes 0.
    return ((static_cast<uint32_t>(segment) << 4) + offset) & 0xFFFFF;
  }
  std::vector<uint8_t> bytes_;
};

}  // namespace pc
