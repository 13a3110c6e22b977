#include "input/events.h"

#include "base/globals.h"
#include "pc/api.h"

QV_GLOBAL uint16_t KeyChar;
QV_GLOBAL uint16_t KeyScan;
QV_GLOBAL ControllerStateFields ControllerState;
QV_GLOBAL uint8_t InputUp, InputDown, InputCancel, InputSelect;
QV_GLOBAL uint8_t UpHeld, DownHeld, CancelHeld, SelectHeld;
QV_GLOBAL uint8_t JoystickPresent;
QV_GLOBAL uint8_t GamepadPresent;

void PollKeyboard() {
  KeyChar = 0;
  KeyScan = 0;
  if (!pc::KeyPressed()) return;
  uint8_t c = pc::ReadKey();
  if (c != 0) {
    KeyChar = c;
    return;
  }
  KeyScan = pc::ReadKey();
}

void ClearControllerEvents() {
  InputUp = InputDown = InputCancel = InputSelect = 0;
  UpHeld = DownHeld = CancelHeld = SelectHeld = 0;
}
