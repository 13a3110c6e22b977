#include "input/events.h"

#include "base/globals.h"
#include "pc/api.h"

QV_GLOBAL uint16_t KeyChar;
QV_GLOBAL uint16_t KeyScan;
QV_GLOBAL ControllerStateFields ControllerState;
QV_GLOBAL uint8_t InputUp, InputDown, InputCancel, InputSelect;
QV_GLOBAL uint8_t UpHeld, DownHeld, CancelHeld, SelectHeld;
QV_GLOBAL bool JoystickPresent;

bool UpGiven() { return InputUp == 1 || KeyScan == 71 || KeyScan == 72; }
bool DownGiven() { return InputDown == 1 || KeyScan == 79 || KeyScan == 80; }
bool SelectGiven() { return KeyChar == 13 || InputSelect == 1; }
bool CancelGiven() { return KeyChar == 27 || InputCancel == 1; }
bool LeftGiven() { return KeyScan == 75 || ControllerState.Left == 1; }
bool RightGiven() { return KeyScan == 77 || ControllerState.Right == 1; }

void PollInput() {
  PollKeyboard();
  if (JoystickPresent) PollController();
}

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
