// The controller poll belongs to the game-port work, which is not in this tree yet.
// The message boxes call it only when JoystickPresent is set, which no test here does;
// this empty one only lets them link, and the real definition takes its place.
#include "input/events.h"

__attribute__((weak)) void PollController() {}
