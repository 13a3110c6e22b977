/*
 * Turns what the controller holds down into one-shot menu events. PollController first refreshes
 * ControllerState from the pad or the stick, then passes four of its fields through Edge, whose
 * latches carry over between polls. ProbeControllers has to run first, as it settles which source
 * is read.
 */
#include "input/controller.h"

#include "base/settings.h"
#include "input/events.h"
#include "input/gamepad.h"
#include "input/joystick.h"
#include "pc/api.h"

namespace {

// A held state becomes one event per press; the next needs a release seen by a poll.
void Edge(uint8_t state, uint8_t& event, uint8_t& latch) {
  if (state == 0) {
    event = 0;
    latch = 0;
  } else if (latch == 0) {
    event = 1;
    latch = 1;
  } else {
    event = 0;
  }
}

void ReadJoystickIntoState() {
  ReadJoystick();
  ControllerStateFields& state = ControllerState;
  state = ControllerStateFields{};
  // A count of 0 gives no direction, though it lies below the limit. With a rest count of 100 the
  // limits are 50 and 150: 49 is up, 50 still centred.
  state.Up = JoystickY < JoyUpLimit && JoystickY != 0;
  state.Down = JoystickY > JoyDownLimit && JoystickY != 0;
  state.Left = JoystickX < JoyLeftLimit && JoystickX != 0;
  state.Right = JoystickX > JoyRightLimit && JoystickX != 0;
  // 16 or 32 when down, not 1; Edge tests for zero alone, so both work.
  state.Button4 = JoystickButton1;
  state.Button7 = JoystickButton2;
}

}  // namespace

void PollController() {
  if (GamepadPresent) {
    ReadGamepad();
  } else {
    ReadJoystickIntoState();
  }
  Edge(ControllerState.Up, InputUp, UpHeld);
  Edge(ControllerState.Down, InputDown, DownHeld);
  Edge(ControllerState.Button4, InputCancel, CancelHeld);
  Edge(ControllerState.Button7, InputSelect, SelectHeld);
}

void ProbeControllers(bool use_gamepad) {
  GamepadPresent = use_gamepad && DetectGamepad();
  // PollInput tests JoystickPresent alone, so a pad has to set it too.
  if (GamepadPresent) JoystickPresent = true;
  if (!JoystickPresent) {
    pc::ConsoleWriteLn("  No joystick found.");
  } else if (!GamepadPresent) {
    pc::ConsoleWriteLn("  Joystick detected.");
  } else {
    pc::ConsoleWriteLn("  Gravis Gamepad Pro detected.");
  }
}
