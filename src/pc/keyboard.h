// The keyboard's codes as the BIOS keyboard interrupt stores them in its buffer: scan
// code in the high byte, character in the low byte, character 0 for an extended key.
// The US layout; whatever types at the machine (terminal, scripts) goes through here.
#pragma once

#include <cstdint>
#include <string_view>

namespace pc {

namespace bios_key {
inline constexpr uint16_t kEsc = 0x011B;
inline constexpr uint16_t kBackspace = 0x0E08;
inline constexpr uint16_t kTab = 0x0F09;
inline constexpr uint16_t kShiftTab = 0x0F00;
inline constexpr uint16_t kEnter = 0x1C0D;
inline constexpr uint16_t kSpace = 0x3920;
inline constexpr uint16_t kF1 = 0x3B00;  // F1-F10 follow one scan code apart
inline constexpr uint16_t kHome = 0x4700;
inline constexpr uint16_t kUp = 0x4800;
inline constexpr uint16_t kPageUp = 0x4900;
inline constexpr uint16_t kLeft = 0x4B00;
inline constexpr uint16_t kRight = 0x4D00;
inline constexpr uint16_t kEnd = 0x4F00;
inline constexpr uint16_t kDown = 0x5000;
inline constexpr uint16_t kPageDown = 0x5100;
inline constexpr uint16_t kInsert = 0x5200;
inline constexpr uint16_t kDelete = 0x5300;
}  // namespace bios_key

// The key that types character `c` (a code-page byte); control codes 1-26 as Ctrl and
// a letter. Codes above 127 come with scan code 0, as when typed on the numeric pad.
uint16_t BiosKeyForChar(uint8_t c);

// A key by its name, as scripts write it: Enter, Esc, Up, Down, Left, Right, Home, End,
// PgUp, PgDn, Ins, Del, Tab, Space, Backspace, F1-F10 (any case), or one character.
// 0 when the name is none of these.
uint16_t BiosKeyByName(std::string_view name);

}  // namespace pc
