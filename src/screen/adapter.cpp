#include "screen/adapter.h"

#include "base/globals.h"
#include "pc/api.h"

const uint8_t ModeControlValues[5] = {0x0C, 0x08, 0x0D, 0x09, 0x09};

QV_GLOBAL uint16_t CursorShapes[4];

namespace {
using namespace pc::bda;

bool MonochromeEquipment(uint16_t equipment) { return (equipment & kEquipmentVideoMask) == kEquipmentVideoMono; }
}  // namespace

bool IsColourAdapter() { return !MonochromeEquipment(pc::PeekB(kSegment, kEquipmentWord)); }

bool IsEgaOrBetter() {
  // Only an EGA or VGA BIOS knows the EGA information call and fills in CX.
  pc::Registers regs;
  regs.set_ah(0x12);
  regs.set_bl(0x10);
  regs.cx = 0xFFFF;
  pc::Intr(0x10, regs);
  return regs.cx != 0xFFFF;
}

void SetBlink(bool on) {
  if (IsEgaOrBetter()) {
    pc::Registers regs;
    regs.ax = 0x1003;
    regs.set_bl(on ? 1 : 0);
    pc::Intr(0x10, regs);
    return;
  }
  uint8_t value;
  uint16_t port;
  if (IsColourAdapter()) {
    uint8_t mode = pc::PeekB(kSegment, kVideoMode);
    if (mode > 3) return;  // a graphics mode: its register value is not ours to know
    value = ModeControlValues[mode];
    port = pc::video::kColourModeControl;
  } else {
    value = ModeControlValues[4];
    port = pc::video::kMonoModeControl;
  }
  if (on) value |= pc::video::kModeControlBlink;
  pc::PortOut(port, value);
}

void SetCursorShape(uint16_t shape) {
  pc::Registers regs;
  regs.set_ah(0x01);
  regs.cx = shape;
  pc::Intr(0x10, regs);
}

void SetCursor(CursorKind kind) {
  // Anything but the four kinds would read past the table.
  if (kind < CursorHidden || kind > CursorHalf) return;
  SetCursorShape(CursorShapes[kind]);
}

void InitCursorShapes() {
  pc::Registers regs;
  pc::Intr(0x11, regs);
  bool mono = MonochromeEquipment(regs.ax);
  CursorShapes[CursorHidden] = 0x0100;
  CursorShapes[CursorNormal] = mono ? 0x0C0D : 0x0607;
  CursorShapes[CursorBlock] = mono ? 0x000D : 0x0007;
  CursorShapes[CursorHalf] = mono ? 0x060D : 0x0407;
  SetCursorShape(CursorShapes[CursorNormal]);
}
