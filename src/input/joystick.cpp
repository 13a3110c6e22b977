#include "input/joystick.h"

#include "base/globals.h"
#include "input/events.h"
#include "pc/api.h"

QV_GLOBAL uint16_t JoystickX;
QV_GLOBAL uint16_t JoystickY;
QV_GLOBAL uint8_t JoystickButton1;
QV_GLOBAL uint8_t JoystickButton2;
QV_GLOBAL uint16_t JoyLeftLimit, JoyUpLimit, JoyRightLimit, JoyDownLimit;

void InitJoystickLimits() {
  JoyLeftLimit = 65535;
  JoyUpLimit = 65535;
  JoyRightLimit = 0;
  JoyDownLimit = 0;
}

void ReadJoystick() {
  using namespace pc::game_port;
  uint16_t x = 0;
  uint16_t y = 0;
  bool timed_out = false;
  uint8_t bits;
  // The counts are the timing: nothing may come between the reads.
  pc::DisableInterrupts();
  pc::PortOut(GamePort, 0);
  do {
    bits = pc::PortIn(GamePort);
    if ((bits & kAxisX) && ++x == 0) {
      timed_out = true;
      break;
    }
    if ((bits & kAxisY) && ++y == 0) {
      timed_out = true;
      break;
    }
  } while (bits & (kAxisX | kAxisY));
  if (timed_out) {
    JoystickX = JoystickTimedOut;
    JoystickY = JoystickTimedOut;
    JoystickButton1 = 0;
    JoystickButton2 = 0;
  } else {
    JoystickButton1 = (bits & kButton1) ? 0 : 16;
    JoystickButton2 = (bits & kButton2) ? 0 : 32;
    JoystickX = x;
    JoystickY = y;
  }
  pc::EnableInterrupts();
}

// Half the resting reading either side of it. Above 43690 the upper limit would pass
// 16 bits and wrap to a small number, which reads as the stick held right or down for
// the whole run; it stops at 65535 instead.
static uint16_t UpperLimit(uint16_t rest) {
  uint32_t limit = uint32_t{rest} + (rest >> 1);
  return limit > 65535 ? 65535 : static_cast<uint16_t>(limit);
}

void CalibrateJoystick() {
  ReadJoystick();
  JoyLeftLimit = static_cast<uint16_t>(JoystickX - (JoystickX >> 1));
  JoyRightLimit = UpperLimit(JoystickX);
  JoyUpLimit = static_cast<uint16_t>(JoystickY - (JoystickY >> 1));
  JoyDownLimit = UpperLimit(JoystickY);
}

void DetectJoystick() {
  InitJoystickLimits();
  ReadJoystick();
  JoystickPresent = JoystickX != JoystickTimedOut;
  if (JoystickPresent) CalibrateJoystick();
}
