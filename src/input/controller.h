// The game-port controller as the menus see it (PollController, in events.h), and the
// start-up decision about which controller there is.
#pragma once

// After the interface was found: looks for the GamePad Pro when asked to, settles
// GamepadPresent and JoystickPresent, and prints which controller the menus will use.
void ProbeControllers(bool use_gamepad);
