// The CPU registers a program sets up before a software interrupt, and reads after it,
// and the real-mode addresses its vectors and handlers are.
#pragma once

#include <cstdint>

namespace pc {

// A real-mode address: what an interrupt vector holds.
struct FarPtr {
  uint16_t offset = 0;
  uint16_t segment = 0;
  bool operator==(const FarPtr&) const = default;
};
using InterruptHandler = void (*)();
using ExitProc = void (*)();

struct Registers {
  uint16_t ax = 0, bx = 0, cx = 0, dx = 0, si = 0, di = 0, bp = 0, ds = 0, es = 0, flags = 0;

  uint8_t ah() const { return static_cast<uint8_t>(ax >> 8); }
  uint8_t al() const { return static_cast<uint8_t>(ax); }
  uint8_t bh() const { return static_cast<uint8_t>(bx >> 8); }
  uint8_t bl() const { return static_cast<uint8_t>(bx); }
  uint8_t ch() const { return static_cast<uint8_t>(cx >> 8); }
  uint8_t cl() const { return static_cast<uint8_t>(cx); }
  uint8_t dh() const { return static_cast<uint8_t>(dx >> 8); }
  uint8_t dl() const { return static_cast<uint8_t>(dx); }
  void set_ah(uint8_t v) { ax = static_cast<uint16_t>((ax & 0x00FF) | (v << 8)); }
  void set_al(uint8_t v) { ax = static_cast<uint16_t>((ax & 0xFF00) | v); }
  void set_bh(uint8_t v) { bx = static_cast<uint16_t>((bx & 0x00FF) | (v << 8)); }
  void set_bl(uint8_t v) { bx = static_cast<uint16_t>((bx & 0xFF00) | v); }
  void set_ch(uint8_t v) { cx = static_cast<uint16_t>((cx & 0x00FF) | (v << 8)); }
  void set_cl(uint8_t v) { cx = static_cast<uint16_t>((cx & 0xFF00) | v); }
  void set_dh(uint8_t v) { dx = static_cast<uint16_t>((dx & 0x00FF) | (v << 8)); }
  void set_dl(uint8_t v) { dx = static_cast<uint16_t>((dx & 0xFF00) | v); }
};

}  // namespace pc
