/*
 * Holds the input state shared by the polls and the tests. A poll overwrites the key and
 * controller variables, and the tests then read them without consuming anything, so an answer
 * stands until the next poll.
 */
#include "input/events.h"

#include "base/globals.h"
#include "pc/api.h"

QV_GLOBAL uint16_t KeyChar;
QV_GLOBAL uint16_t KeyScan;
QV_GLOBAL ControllerStateFields ControllerState;
QV_GLOBAL uint8_t InputUp, InputDown, InputCancel, InputSelect;
QV_GLOBAL uint8_t UpHeld, DownHeld, CancelHeld, SelectHeld;
QV_GLOBAL bool JoystickPresent;

using namespace pc;
bool UpGiven() { return InputUp == 1 || KeyScan == scan::kHome || KeyScan == scan::kUp; }
bool DownGiven() { return InputDown == 1 || KeyScan == scan::kEnd || KeyScan == scan::kDown; }
bool SelectGiven() { return KeyChar == key_char::kEnter || InputSelect == 1; }
bool CancelGiven() { return KeyChar == key_char::kEsc || InputCancel == 1; }
bool LeftGiven() { return KeyScan == scan::kLeft || ControllerState.Left == 1; }
bool RightGiven() { return KeyScan == scan::kRight || ControllerState.Right == 1; }

void PollInput() {
  PollKeyboard();
  if (JoystickPresent) PollController();
}

void PollKeyboard() {
  // Cleared first, so a key counts for one poll even when no new one follows.
  KeyChar = 0;
  KeyScan = 0;
  if (!pc::KeyPressed()) return;
  uint8_t c = pc::ReadKey();
  if (c != 0) {
    KeyChar = c;
    return;
  }
  // A first byte of 0 announces an extended key; the second read takes its scan code.
  KeyScan = pc::ReadKey();
}

void ClearControllerEvents() {
  InputUp = InputDown = InputCancel = InputSelect = 0;
  // With the latches cleared too, a button still held at the next poll raises its event again.
  UpHeld = DownHeld = CancelHeld = SelectHeld = 0;
}
