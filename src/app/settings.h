// The program's settings: set from the command line at start-up and read everywhere.
#pragma once

#include "base/types.h"

extern PortIndex ElmPort;  // port of the ELM32x interface
extern PortIndex LcdPort;  // port of the LCD, always the other one
extern BaudCode LcdBaud;   // speed of the LCD port
extern bool UseLcd;        // the menus run on the LCD instead of the screen
extern bool DebugMode;     // replies and messages go to the debug log
extern bool UseGamepad;    // look for a GamePad Pro on the game port
extern bool GamepadPresent;
