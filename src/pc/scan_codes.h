// The keyboard's scan codes, as the BIOS gives them in the high byte of a key and the
// console gives them after a 0 for an extended key, and the characters of the keys
// the program tests by character.
#pragma once

#include <cstdint>

namespace pc {

namespace scan {
inline constexpr uint8_t kEsc = 0x01;
inline constexpr uint8_t kBackspace = 0x0E;
inline constexpr uint8_t kTab = 0x0F;
inline constexpr uint8_t kEnter = 0x1C;
inline constexpr uint8_t kSpace = 0x39;
inline constexpr uint8_t kF1 = 0x3B;  // F1-F10 follow one apart
inline constexpr uint8_t kHome = 71;
inline constexpr uint8_t kUp = 72;
inline constexpr uint8_t kPageUp = 73;
inline constexpr uint8_t kLeft = 75;
inline constexpr uint8_t kRight = 77;
inline constexpr uint8_t kEnd = 79;
inline constexpr uint8_t kDown = 80;
inline constexpr uint8_t kPageDown = 81;
inline constexpr uint8_t kInsert = 82;
inline constexpr uint8_t kDelete = 83;
}  // namespace scan

namespace key_char {
inline constexpr uint8_t kBackspace = 8;
inline constexpr uint8_t kTab = 9;
inline constexpr uint8_t kEnter = 13;
inline constexpr uint8_t kEsc = 27;
}  // namespace key_char

}  // namespace pc
