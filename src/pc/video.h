// The display adapter: its text memory, the BIOS data area's video fields, the
// mode-control register of CGA and MDA and the blink bit of EGA and VGA. The renderer
// reads this state back, so what the program set up is what the user sees.
#pragma once

#include <cstdint>

#include "pc/memory.h"
#include "pc/port_bus.h"
#include "pc/video_ports.h"

namespace pc {

enum class Adapter { kVga, kEga, kCga, kMda };
struct Registers;

class Video : public IoDevice {
 public:
  // Video memory and the BIOS data area are bytes of `memory`.
  Video(Memory& memory, Adapter adapter);

  void Reset();  // power-on state: mode 3 (or 7), cleared screen, normal cursor
  uint8_t In(uint16_t port) override;
  void Out(uint16_t port, uint8_t value) override;

  void Int10(Registers& regs);
  uint16_t EquipmentWord() const;

  Adapter adapter() const { return adapter_; }
  bool mono() const;
  uint16_t segment() const { return mono() ? video::kMonoSegment : video::kColourSegment; }
  // The ports the adapter answers: its CRT controller up to its status register.
  uint16_t first_port() const { return mono() ? video::kMonoCrtc : video::kColourCrtc; }
  uint16_t last_port() const { return mono() ? video::kMonoStatus : video::kColourStatus; }
  uint8_t* text();  // 80x25 cells: character, attribute
  const uint8_t* text() const;
  bool blink() const;             // attribute bit 7 blinks (true) or brightens the background
  uint16_t cursor_shape() const;  // start line << 8 | end line, as int 10h AH=01h takes it
  bool cursor_hidden() const;
  int cursor_column() const;  // 0-based, page 0
  int cursor_row() const;
  void SetCursorPosition(int column, int row);
  // Whether `count` bytes written at segment:offset touch the text screen: a program
  // that writes there directly has taken the screen.
  bool InTextScreen(uint16_t segment, uint16_t offset, uint32_t count) const;

 private:
  Memory& memory_;
  Adapter adapter_;
  uint8_t mode_control_ = 0x29;
  bool ega_blink_ = true;
  uint8_t crtc_index_ = 0;
};

}  // namespace pc
