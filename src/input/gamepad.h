// The GamePad Pro in its digital mode: a clock on the button 1 line and data on the
// button 2 line of the game port, 24-bit frames sent over and over. The program never
// asks for a frame; it listens to the stream whenever it wants one.
#pragma once

#include <cstdint>

extern uint8_t PadClock;      // clock level at the latest sample
extern uint8_t PadLastClock;  // and at the one before
extern uint8_t PadData;       // data level at the latest sample
extern uint16_t PadOnes;      // 1 bits in a row while looking for the sync run
extern uint8_t PadSynced;     // the sync run has been seen in this frame read
extern uint16_t PadBitIndex;  // index of the last bit stored
// PadBits[1] is the last 1 of the sync run, [2..20] the rest of the frame, [21..25] the
// next frame's sync run; entry 0 is not used.
extern uint8_t PadBits[27];

// 1 when the line is low; each is one port read.
uint8_t ClockLineLow();
uint8_t DataLineLow();

// Up to three windows of one to two timer ticks for a frame that passes every check.
bool DetectGamepad();
// One frame into ControllerState; a frame without the next sync run changes nothing.
void ReadGamepad();
