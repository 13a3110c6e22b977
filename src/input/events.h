// The input events every menu, list and message box reads: one poll of the keyboard,
// then (when a controller is there) one of the controller, then the tests.
#pragma once

#include <cstdint>

struct ControllerStateFields {
  uint8_t Button1, Button2, Button3, Button4, Button5, Button6, Button7, Button8, Button9, Button10;
  uint8_t Up, Down, Left, Right;
};
static_assert(sizeof(ControllerStateFields) == 14);

extern uint16_t KeyChar;  // the character of an ordinary key taken in this poll, else 0
extern uint16_t KeyScan;  // the scan code of an extended key taken in this poll, else 0
extern ControllerStateFields ControllerState;
extern uint8_t InputUp, InputDown, InputCancel, InputSelect;  // one-shot controller events
extern uint8_t UpHeld, DownHeld, CancelHeld, SelectHeld;      // their edge latches
// Found at start-up: some controller is on the game port; the menus poll it only then.
extern bool JoystickPresent;

// The input contract of every menu, list and message box, as the last polls left it:
// the keyboard's key and the controller's one-shot events.
bool UpGiven();      // cursor up or Home, or the stick pushed up
bool DownGiven();    // cursor down or End, or the stick pushed down
bool SelectGiven();  // Enter, or the select button
bool CancelGiven();  // Esc, or the cancel button
// A two-button box's choice, on the held stick.
bool LeftGiven();
bool RightGiven();

// One turn's polls: the keyboard, then the controller when there is one.
void PollInput();

void PollKeyboard();
// Only while JoystickPresent: the GamePad Pro when GamepadPresent, else the joystick.
void PollController();
// The four events and their latches, cleared once more after the options are read.
void ClearControllerEvents();
