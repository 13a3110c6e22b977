// TEMPORARY, until the controller poll is merged: the message boxes call it when a
// controller is present, and the program must link without it. Reads nothing.
#include "input/events.h"

void PollController() {}
