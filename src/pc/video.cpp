#include "pc/video.h"

#include "pc/bios_data.h"
#include "pc/registers.h"

namespace pc {

namespace {
using namespace bda;
constexpr uint16_t kBda = kSegment;
}  // namespace

Video::Video(Memory& memory, Adapter adapter) : memory_(memory), adapter_(adapter) {}

bool Video::mono() const { return adapter_ == Adapter::kMda; }

uint16_t Video::EquipmentWord() const {
  // Two floppies' worth of bits would be here on a real PC; only the video bits and
  // the serial port count (bits 9-11) matter to the program.
  uint16_t w = 0x0400 | 0x0001;  // two serial ports, a diskette drive
  w |= mono() ? kEquipmentVideoMono : kEquipmentVideoColour80;
  return w;
}

void Video::Reset() {
  memory_.PokeW(kBda, kEquipmentWord, EquipmentWord());
  memory_.PokeB(kBda, kVideoMode, mono() ? kModeMonoText : kModeColourText80);
  memory_.PokeW(kBda, kScreenColumns, 80);
  memory_.PokeW(kBda, kPageSize, 4096);
  memory_.PokeW(kBda, kPageStart, 0);
  memory_.PokeB(kBda, kActivePage, 0);
  memory_.PokeW(kBda, kCrtcPort, mono() ? video::kMonoCrtc : video::kColourCrtc);
  mode_control_ = 0x29;  // 80x25 text, video on, blinking: what both BIOSes set
  memory_.PokeB(kBda, kModeControl, mode_control_);
  memory_.PokeB(kBda, kScreenRowsMinusOne, 24);
  memory_.PokeW(kBda, kCursorShape, mono() ? 0x0C0D : 0x0607);
  ega_blink_ = true;
  uint8_t* t = text();
  for (int i = 0; i < 80 * 25; i++) {
    t[i * 2] = ' ';
    t[i * 2 + 1] = 0x07;
  }
  SetCursorPosition(0, 0);
}

uint8_t* Video::text() { return memory_.Linear(segment(), 0); }
const uint8_t* Video::text() const { return memory_.Linear(segment(), 0); }

bool Video::blink() const {
  if (adapter_ == Adapter::kEga || adapter_ == Adapter::kVga) return ega_blink_;
  return (mode_control_ & video::kModeControlBlink) != 0;
}

uint16_t Video::cursor_shape() const { return memory_.PeekW(kBda, kCursorShape); }

bool Video::cursor_hidden() const {
  uint16_t shape = cursor_shape();
  uint8_t start = static_cast<uint8_t>(shape >> 8), end = static_cast<uint8_t>(shape);
  // Bit 5 of the start line turns the cursor off; so does a start below the end on
  // EGA and VGA, which is the shape 0100h the program uses.
  return (start & 0x20) || ((start & 0x1F) > (end & 0x1F));
}

int Video::cursor_column() const { return memory_.PeekB(kBda, kCursorColumn); }
int Video::cursor_row() const { return memory_.PeekB(kBda, kCursorRow); }

void Video::SetCursorPosition(int column, int row) {
  memory_.PokeB(kBda, kCursorColumn, static_cast<uint8_t>(column));
  memory_.PokeB(kBda, kCursorRow, static_cast<uint8_t>(row));
}

bool Video::InTextScreen(uint16_t segment, uint16_t offset, uint32_t count) const {
  uint32_t start = (static_cast<uint32_t>(segment) << 4) + offset;
  uint32_t vram = static_cast<uint32_t>(this->segment()) << 4;
  return start < vram + 4000 && start + count > vram;
}

uint8_t Video::In(uint16_t port) {
  if (port == video::kColourStatus || port == video::kMonoStatus) return 0x09;  // retrace bits, always in retrace
  return 0xFF;
}

void Video::Out(uint16_t port, uint8_t value) {
  if (port == video::kColourModeControl || port == video::kMonoModeControl) {
    // EGA and VGA ignore the old mode-control port; only CGA and MDA have it.
    if (adapter_ == Adapter::kCga || adapter_ == Adapter::kMda) mode_control_ = value;
    return;
  }
  if (port == video::kColourCrtc || port == video::kMonoCrtc) crtc_index_ = value;
}

void Video::Int10(Registers& regs) {
  switch (regs.ah()) {
    case 0x01:  // set cursor shape: CH start line, CL end line; the BIOS keeps a copy
      memory_.PokeW(kBda, kCursorShape, regs.cx);
      return;
    case 0x02: SetCursorPosition(regs.dl(), regs.dh()); return;
    case 0x03:
      regs.set_dl(static_cast<uint8_t>(cursor_column()));
      regs.set_dh(static_cast<uint8_t>(cursor_row()));
      regs.cx = cursor_shape();
      return;
    case 0x0F:
      regs.set_al(memory_.PeekB(kBda, kVideoMode));
      regs.set_ah(80);
      regs.set_bh(0);
      return;
    case 0x10:
      if (regs.al() == 0x03 && (adapter_ == Adapter::kEga || adapter_ == Adapter::kVga)) {
        ega_blink_ = regs.bl() != 0;
      }
      return;
    case 0x12:
      if (regs.bl() == 0x10 && (adapter_ == Adapter::kEga || adapter_ == Adapter::kVga)) {
        regs.set_bh(0);     // colour mode
        regs.set_bl(3);     // 256 KB
        regs.set_ch(0);     // feature bits
        regs.set_cl(0x09);  // switch settings of an enhanced colour display
      }
      return;
    default: return;
  }
}

}  // namespace pc
