// The analogue joystick on the game port: its two axes timed by the port's one-shots,
// its two buttons, and the rest position taken at start-up as the centre.
#pragma once

#include <cstdint>

#include "pc/api.h"

constexpr uint16_t GamePort = pc::game_port::kPort;
constexpr uint16_t JoystickTimedOut = 65535;

extern uint16_t JoystickX;       // port reads during which bit 0 was 1; 65535 after a time-out
extern uint16_t JoystickY;       // the same for bit 1
extern uint8_t JoystickButton1;  // 16 while button 1 was down (bit 4 low), else 0
extern uint8_t JoystickButton2;  // 32 while button 2 was down (bit 5 low), else 0
// Below the left and up limits is left and up, above the right and down limits right
// and down.
extern uint16_t JoyLeftLimit, JoyUpLimit, JoyRightLimit, JoyDownLimit;

// The limits as they stand before calibration: no direction at all.
void InitJoystickLimits();
void ReadJoystick();
void CalibrateJoystick();
// Once at start-up: sets JoystickPresent and, when a stick answered, its centre.
void DetectJoystick();
