/*
 * Receives GamePad Pro frames by sampling the game port in a busy loop. ReadFrame hunts for five 1
 * bits in a row, then stores bits in PadBits until the next frame's sync run is in or the time
 * window closes. DetectGamepad repeats this until a frame passes its checks; ReadGamepad makes one
 * try and copies the bits into ControllerState.
 */
#include "input/gamepad.h"

#include "base/globals.h"
#include "input/events.h"
#include "input/joystick.h"
#include "input/timer_tick.h"
#include "pc/api.h"

QV_GLOBAL uint8_t PadClock;
QV_GLOBAL uint8_t PadLastClock;
QV_GLOBAL uint8_t PadData;
QV_GLOBAL uint16_t PadOnes;
QV_GLOBAL uint8_t PadSynced;
QV_GLOBAL uint16_t PadBitIndex;
QV_GLOBAL uint8_t PadBits[27];

namespace {

constexpr uint8_t kClockBit = pc::game_port::kButton1;
constexpr uint8_t kDataBit = pc::game_port::kButton2;
constexpr int kAttempts = 3;

// A window opened at tick `start` is over once the count is past start + 1. The count
// goes back to 0 at midnight; the window then starts again from there.
bool WindowOver(uint32_t& start) {
  uint32_t now = TimerTickCount();
  if (now < start) start = now;
  return now > start + 1;
}

void ReadFrame(uint32_t& window) {
  // Cleared so that a read cut short by the window fails NextSyncRunReceived instead of passing on
  // an older frame's bits.
  for (int i = 21; i <= 25; i++) PadBits[i] = 0;
  PadOnes = 0;
  PadBitIndex = 0;
  PadClock = 0;
  PadSynced = 0;
  while (PadBitIndex <= 25) {
    if (WindowOver(window)) return;
    PadLastClock = PadClock;
    PadClock = !ClockLineLow();
    PadData = !DataLineLow();
    // A bit is taken on the clock's falling edge. PadClock starts at 0, so the first sample cannot
    // count as one.
    if (PadLastClock == 1 && PadClock == 0) {
      if (!PadSynced) PadOnes = PadData ? PadOnes + 1 : 0;
      if (PadOnes == 5) PadSynced = 1;
      // The edge that completes the run also stores its fifth 1, at index 1. The last pass starts
      // at index 25 and writes entry 26, the array's highest.
      if (PadSynced) PadBits[++PadBitIndex] = PadData;
    }
  }
}

bool NextSyncRunReceived() {
  for (int i = 21; i <= 25; i++) {
    if (PadBits[i] != 1) return false;
  }
  return true;
}

// At most four bits lie between these zeros, too few to look like a sync run.
bool SeparatorsClear() { return PadBits[2] == 0 && PadBits[7] == 0 && PadBits[12] == 0 && PadBits[17] == 0; }

}  // namespace

uint8_t ClockLineLow() { return (pc::PortIn(GamePort) & kClockBit) ? 0 : 1; }
uint8_t DataLineLow() { return (pc::PortIn(GamePort) & kDataBit) ? 0 : 1; }

bool DetectGamepad() {
  for (int attempt = 0; attempt < kAttempts; attempt++) {
    uint32_t window = TimerTickCount();
    while (!WindowOver(window)) {
      ReadFrame(window);
      if (NextSyncRunReceived() && SeparatorsClear()) return true;
    }
  }
  return false;
}

void ReadGamepad() {
  uint32_t window = TimerTickCount();
  ReadFrame(window);
  if (!NextSyncRunReceived()) return;
  ControllerStateFields& state = ControllerState;
  state.Button1 = PadBits[3];
  state.Button2 = PadBits[4];
  state.Button3 = PadBits[5];
  state.Button4 = PadBits[6];
  state.Button5 = PadBits[8];
  state.Button6 = PadBits[9];
  state.Button7 = PadBits[10];
  state.Button8 = PadBits[11];
  state.Button9 = PadBits[13];
  state.Button10 = PadBits[14];
  state.Up = PadBits[15];
  state.Down = PadBits[16];
  state.Right = PadBits[18];
  state.Left = PadBits[19];
}
