// The game port's address and the bits of a read: an axis bit is 1 while its one-shot
// runs, a button bit is 0 while its button is held.
#pragma once

#include <cstdint>

namespace pc::game_port {

inline constexpr uint16_t kPort = 0x201;
inline constexpr uint8_t kAxisX = 0x01;  // of stick A
inline constexpr uint8_t kAxisY = 0x02;
inline constexpr uint8_t kButton1 = 0x10;
inline constexpr uint8_t kButton2 = 0x20;

}  // namespace pc::game_port
