// The BIOS timer tick count, about 18.2 a second and back to 0 at midnight: what the
// boxes and the GamePad Pro receiver time themselves by.
#pragma once

#include <cstdint>

uint32_t TimerTickCount();
// Until the count changes: at most one tick. Interrupts must be on.
void WaitForNextTick();
