// The speeds a serial line of this computer can be set to, as termios names them.
#pragma once

#include <termios.h>

#include <cstdint>
#include <span>

namespace host {

std::span<const uint32_t> TermiosSpeeds();
bool IsTermiosSpeed(uint32_t baud);
// The termios speed nearest (by ratio) to a UART's speed.
speed_t NearestSpeed(uint32_t baud);

}  // namespace host
