// The settings of one run: set from the command line before the interface is detected,
// and not changed afterwards except the two found at start-up.
#pragma once

#include "base/types.h"

extern PortIndex ElmPort;
extern PortIndex LcdPort;
extern BaudCode LcdBaud;
extern bool UseLcd;
extern bool DebugMode;
extern bool UseGamepad;
extern bool GamepadPresent;
