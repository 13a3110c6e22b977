/*
 * Reads the tick count from BIOS memory and busy-waits for it to change.
 */
#include "input/timer_tick.h"

#include "pc/api.h"

uint32_t TimerTickCount() { return pc::PeekL(pc::bda::kSegment, pc::bda::kTickCount); }

void WaitForNextTick() {
  const uint32_t start = TimerTickCount();
  while (TimerTickCount() == start) {
  }
}
