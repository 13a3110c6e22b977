#include "host/terminal/key_decode.h"

#include <curses.h>

#include "pc/cp437.h"
#include "pc/keyboard.h"

namespace host {

uint16_t BiosKeyFromCurses(bool function_key, uint32_t code) {
  using namespace pc::bios_key;
  if (function_key) {
    if (code >= static_cast<uint32_t>(KEY_F(1)) && code <= static_cast<uint32_t>(KEY_F(10))) {
      return static_cast<uint16_t>(kF1 + ((code - KEY_F(1)) << 8));
    }
    switch (code) {
      case KEY_UP: return kUp;
      case KEY_DOWN: return kDown;
      case KEY_LEFT: return kLeft;
      case KEY_RIGHT: return kRight;
      case KEY_HOME:
      case KEY_A1: return kHome;
      case KEY_END:
      case KEY_C1: return kEnd;
      case KEY_PPAGE:
      case KEY_A3: return kPageUp;
      case KEY_NPAGE:
      case KEY_C3: return kPageDown;
      case KEY_IC: return kInsert;
      case KEY_DC: return kDelete;
      case KEY_BACKSPACE: return kBackspace;
      case KEY_ENTER: return kEnter;
      case KEY_BTAB: return kShiftTab;
      default: return 0;
    }
  }
  switch (code) {
    case '\r': return kEnter;
    case 127: return kBackspace;  // what most terminals send for the backspace key
    default: break;
  }
  if (code < 128) return pc::BiosKeyForChar(static_cast<uint8_t>(code));
  uint8_t c = 0;
  return pc::Cp437FromUnicode(code, &c) ? c : 0;
}

}  // namespace host
