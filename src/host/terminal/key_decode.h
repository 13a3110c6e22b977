// Keys from the terminal as the BIOS keyboard would have stored them.
#pragma once

#include <cstdint>

namespace host {

// One key as ncurses gave it: a KEY_ code when `function_key`, else a character.
// 0 for keys the PC keyboard has no code for.
uint16_t BiosKeyFromCurses(bool function_key, uint32_t code);

}  // namespace host
