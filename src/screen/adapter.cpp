#include "screen/adapter.h"

#include "base/globals.h"
#include "pc/api.h"

const uint8_t ModeControlValues[5] = {0x0C, 0x08, 0x0D, 0x09, 0x09};

QV_GLOBAL uint16_t CursorShapes[4];

namespace {
constexpr uint16_t kBiosData = 0x40;
constexpr uint8_t kBlinkEnable = 0x20;
constexpr uint16_t kCgaModeControl = 0x3D8;
constexpr uint16_t kMdaModeControl = 0x3B8;

// Equipment bits 4-5 both set: the initial video mode is 80x25 monochrome.
bool MonochromeEquipment(uint16_t equipment) { return (equipment & 0x30) == 0x30; }
}  // namespace

bool IsColourAdapter() { return !MonochromeEquipment(pc::PeekB(kBiosData, 0x10)); }

bool IsEgaOrBetter() {
  // Only an EGA or VGA BIOS knows the EGA information call and fills in CX.
  pc::Registers r;
  r.set_ah(0x12);
  r.set_bl(0x10);
  r.cx = 0xFFFF;
  pc::Intr(0x10, r);
  return r.cx != 0xFFFF;
}

void SetBlink(bool on) {
  if (IsEgaOrBetter()) {
    pc::Registers r;
    r.ax = 0x1003;
    r.set_bl(on ? 1 : 0);
    pc::Intr(0x10, r);
    return;
  }
  uint8_t value;
  uint16_t port;
  if (IsColourAdapter()) {
    uint8_t mode = pc::PeekB(kBiosData, 0x49);
    if (mode > 3) return;  // a graphics mode: its register value is not ours to know
    value = ModeControlValues[mode];
    port = kCgaModeControl;
  } else {
    value = ModeControlValues[4];
    port = kMdaModeControl;
  }
  if (on) value |= kBlinkEnable;
  pc::PortOut(port, value);
}

void SetCursorShape(uint16_t shape) {
  pc::Registers r;
  r.set_ah(0x01);
  r.cx = shape;
  pc::Intr(0x10, r);
}

void SetCursor(CursorKind kind) {
  // Anything but the four kinds would read past the table.
  if (kind < CursorHidden || kind > CursorHalf) return;
  SetCursorShape(CursorShapes[kind]);
}

void InitCursorShapes() {
  pc::Registers r;
  pc::Intr(0x11, r);
  bool mono = MonochromeEquipment(r.ax);
  CursorShapes[CursorHidden] = 0x0100;
  CursorShapes[CursorNormal] = mono ? 0x0C0D : 0x0607;
  CursorShapes[CursorBlock] = mono ? 0x000D : 0x0007;
  CursorShapes[CursorHalf] = mono ? 0x060D : 0x0407;
  SetCursorShape(CursorShapes[CursorNormal]);
}
