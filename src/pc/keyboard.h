// The keyboard's codes as the BIOS keyboard interrupt stores them in its buffer: scan
// code in the high byte, character in the low byte, character 0 for an extended key.
// The US layout; whatever types at the machine (terminal, scripts) goes through here.
#pragma once

#include <cstdint>
#include <string_view>

#include "pc/scan_codes.h"

namespace pc {

namespace bios_key {
constexpr uint16_t Of(uint8_t scan_code, uint8_t c = 0) { return static_cast<uint16_t>(scan_code << 8 | c); }
inline constexpr uint16_t kEsc = Of(scan::kEsc, key_char::kEsc);
inline constexpr uint16_t kBackspace = Of(scan::kBackspace, key_char::kBackspace);
inline constexpr uint16_t kTab = Of(scan::kTab, key_char::kTab);
inline constexpr uint16_t kShiftTab = Of(scan::kTab);
inline constexpr uint16_t kEnter = Of(scan::kEnter, key_char::kEnter);
inline constexpr uint16_t kSpace = Of(scan::kSpace, ' ');
inline constexpr uint16_t kF1 = Of(scan::kF1);  // F1-F10 follow one scan code apart
inline constexpr uint16_t kHome = Of(scan::kHome);
inline constexpr uint16_t kUp = Of(scan::kUp);
inline constexpr uint16_t kPageUp = Of(scan::kPageUp);
inline constexpr uint16_t kLeft = Of(scan::kLeft);
inline constexpr uint16_t kRight = Of(scan::kRight);
inline constexpr uint16_t kEnd = Of(scan::kEnd);
inline constexpr uint16_t kDown = Of(scan::kDown);
inline constexpr uint16_t kPageDown = Of(scan::kPageDown);
inline constexpr uint16_t kInsert = Of(scan::kInsert);
inline constexpr uint16_t kDelete = Of(scan::kDelete);
}  // namespace bios_key

// The key that types character `c` (a code-page byte); control codes 1-26 as Ctrl and
// a letter. Codes above 127 come with scan code 0, as when typed on the numeric pad.
uint16_t BiosKeyForChar(uint8_t c);

// A key by its name, as scripts write it: Enter, Esc, Up, Down, Left, Right, Home, End,
// PgUp, PgDn, Ins, Del, Tab, Space, Backspace, F1-F10 (any case), or one character.
// 0 when the name is none of these.
uint16_t BiosKeyByName(std::string_view name);

}  // namespace pc
