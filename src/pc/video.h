// The display adapter: its text memory, the BIOS data area's video fields, the
// mode-control register of CGA and MDA and the blink bit of EGA and VGA. The renderer
// reads this state back, so what the program set up is what the user sees.
#pragma once

#include <cstdint>

#include "pc/port_bus.h"
#include "pc/video_ports.h"

namespace pc {

class Machine;
enum class Adapter;
struct Registers;

class Video : public IoDevice {
 public:
  Video(Machine& machine, Adapter adapter);

  void Reset();  // power-on state: mode 3 (or 7), cleared screen, normal cursor
  uint8_t In(uint16_t port) override;
  void Out(uint16_t port, uint8_t value) override;

  void Int10(Registers& regs);
  uint16_t EquipmentWord() const;

  Adapter adapter() const { return adapter_; }
  bool mono() const;
  uint16_t segment() const { return mono() ? video::kMonoSegment : video::kColourSegment; }
  uint8_t* text();                // 80x25 cells: character, attribute
  bool blink() const;             // attribute bit 7 blinks (true) or brightens the background
  uint16_t cursor_shape() const;  // start line << 8 | end line, as int 10h AH=01h takes it
  bool cursor_hidden() const;
  int cursor_column() const;  // 0-based, page 0
  int cursor_row() const;
  void SetCursorPosition(int column, int row);
  uint8_t mode_control() const { return mode_control_; }
  uint32_t port_writes() const { return port_writes_; }
  // The program wrote memory directly; a write into the text screen takes the screen.
  void MemoryWritten(uint16_t segment, uint16_t offset, uint32_t count);

 private:
  Machine& m_;
  Adapter adapter_;
  uint8_t mode_control_ = 0x29;
  bool ega_blink_ = true;
  uint8_t crtc_index_ = 0;
  uint32_t port_writes_ = 0;
};

}  // namespace pc
