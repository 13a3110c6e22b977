// The user interface of the operations on each display.
#pragma once

#include "ops/ui.h"

extern const UserInterface ScreenInterface;
extern const UserInterface LcdInterface;
