#include "host/terminal/key_decode.h"

#include <curses.h>

#include "pc/cp437.h"
#include "pc/keyboard.h"

namespace host {

namespace {

constexpr char kEsc = 0x1B;

// What a piece of input at the front of the buffer is.
struct Piece {
  enum Kind { kKey, kNothing, kIncomplete } kind;
  size_t length = 0;  // bytes it takes
  uint16_t key = 0;   // kKey; 0 when the PC has no such key
};

Piece Key(size_t length, uint16_t key) { return {Piece::kKey, length, key}; }
Piece Function(size_t length, int curses_key) {
  return Key(length, BiosKeyFromCurses(true, static_cast<uint32_t>(curses_key)));
}
constexpr Piece kIncomplete{Piece::kIncomplete};

// The application keypad by its SS3 letter, as the keys it stands for with Num Lock off;
// its operators as themselves.
Piece KeypadKey(size_t length, char final) {
  switch (final) {
    case 'M': return Function(length, KEY_ENTER);
    case 'p': return Function(length, KEY_IC);
    case 'q': return Function(length, KEY_C1);
    case 'r': return Function(length, KEY_DOWN);
    case 's': return Function(length, KEY_C3);
    case 't': return Function(length, KEY_LEFT);
    case 'v': return Function(length, KEY_RIGHT);
    case 'w': return Function(length, KEY_A1);
    case 'x': return Function(length, KEY_UP);
    case 'y': return Function(length, KEY_A3);
    case 'n': return Function(length, KEY_DC);
    case 'j': return Key(length, pc::BiosKeyForChar('*'));
    case 'k': return Key(length, pc::BiosKeyForChar('+'));
    case 'l': return Key(length, pc::BiosKeyForChar(','));
    case 'm': return Key(length, pc::BiosKeyForChar('-'));
    case 'o': return Key(length, pc::BiosKeyForChar('/'));
    case 'X': return Key(length, pc::BiosKeyForChar('='));
    default: return Key(length, 0);  // keypad 5, and what no keypad sends
  }
}

// The final letter shared by both forms: the cursor block, Home, End, F1-F4.
Piece LetterKey(size_t length, char final) {
  switch (final) {
    case 'A': return Function(length, KEY_UP);
    case 'B': return Function(length, KEY_DOWN);
    case 'C': return Function(length, KEY_RIGHT);
    case 'D': return Function(length, KEY_LEFT);
    case 'H': return Function(length, KEY_HOME);
    case 'F': return Function(length, KEY_END);
    case 'P': return Function(length, KEY_F(1));
    case 'Q': return Function(length, KEY_F(2));
    case 'R': return Function(length, KEY_F(3));
    case 'S': return Function(length, KEY_F(4));
    case 'Z': return Function(length, KEY_BTAB);
    default: return Key(length, 0);
  }
}

// ESC [ 5 ~ and its kin by the first number.
Piece TildeKey(size_t length, int number) {
  switch (number) {
    case 1:
    case 7: return Function(length, KEY_HOME);
    case 2: return Function(length, KEY_IC);
    case 3: return Function(length, KEY_DC);
    case 4:
    case 8: return Function(length, KEY_END);
    case 5: return Function(length, KEY_PPAGE);
    case 6: return Function(length, KEY_NPAGE);
    default: break;
  }
  // F1-F5 are 11-15, F6-F10 17-21, F11 and F12 23 and 24.
  static constexpr int kFunctionNumbers[] = {11, 12, 13, 14, 15, 17, 18, 19, 20, 21, 23, 24};
  for (int f = 0; f < 12; f++) {
    if (kFunctionNumbers[f] == number) return Function(length, KEY_F(f + 1));
  }
  return Key(length, 0);
}

// CSI (ESC [) or SS3 (ESC O): parameters, then one final byte. Modifiers (the numbers
// after a ';') do not change the key.
Piece Sequence(std::string_view input, bool ss3) {
  size_t i = 2;
  if (!ss3 && i < input.size() && input[i] == '[') {  // the Linux console's F1-F5: ESC [ [ A
    if (i + 1 >= input.size()) return kIncomplete;
    char f = input[i + 1];
    return f >= 'A' && f <= 'E' ? Function(i + 2, KEY_F(f - 'A' + 1)) : Key(i + 2, 0);
  }
  int first = 0;
  bool in_first = true, private_marker = false;
  for (; i < input.size(); i++) {
    char c = input[i];
    if (c >= '0' && c <= '9') {
      if (in_first && first < 1000) first = first * 10 + (c - '0');
    } else if (c == ';') {
      in_first = false;
    } else if (c >= 0x3C && c <= 0x3F) {
      private_marker = true;  // reports and mouse events, never keys here
    } else if (c >= 0x20 && c <= 0x2F) {
      // intermediate bytes
    } else if (c >= 0x40 && c <= 0x7E) {
      if (private_marker) return Key(i + 1, 0);
      if (c == '~' && !ss3) return TildeKey(i + 1, first);
      if (ss3 && ((c >= 'j' && c <= 'y') || c == 'M' || c == 'X')) return KeypadKey(i + 1, c);
      return LetterKey(i + 1, c);
    } else {
      return Key(i, 0);  // broken off: what follows is input of its own
    }
  }
  return kIncomplete;
}

// Alt and a key of the main block: the PC gives the key's scan code and no character,
// the top row its own codes.
uint16_t AltKey(uint8_t c) {
  if (c >= '1' && c <= '9') return pc::bios_key::Of(static_cast<uint8_t>(0x78 + c - '1'));
  if (c == '0') return pc::bios_key::Of(0x81);
  if (c == '-') return pc::bios_key::Of(0x82);
  if (c == '=') return pc::bios_key::Of(0x83);
  uint16_t key = BiosKeyFromCurses(false, c);
  return static_cast<uint16_t>(key & 0xFF00);
}

Piece Utf8(std::string_view input) {
  const auto lead = static_cast<uint8_t>(input[0]);
  size_t length = lead >= 0xC2 && lead <= 0xDF   ? 2
                  : lead >= 0xE0 && lead <= 0xEF ? 3
                  : lead >= 0xF0 && lead <= 0xF4 ? 4
                                                 : 0;
  if (length == 0) return Key(1, 0);
  uint32_t code = lead & (0x7F >> length);
  for (size_t i = 1; i < length; i++) {
    if (i >= input.size()) return kIncomplete;
    const auto byte = static_cast<uint8_t>(input[i]);
    if ((byte & 0xC0) != 0x80) return Key(i, 0);
    code = code << 6 | (byte & 0x3F);
  }
  return Key(length, BiosKeyFromCurses(false, code));
}

// The piece at the front of `s`; `at_end`: nothing more will come in time.
Piece Next(std::string_view input, bool at_end) {
  const auto c = static_cast<uint8_t>(input[0]);
  if (c >= 0x80) {
    Piece p = Utf8(input);
    return p.kind == Piece::kIncomplete && at_end ? Key(input.size(), 0) : p;
  }
  if (c != kEsc) return Key(1, BiosKeyFromCurses(false, c));
  if (input.size() == 1) return at_end ? Key(1, pc::bios_key::kEsc) : kIncomplete;
  const auto next = static_cast<uint8_t>(input[1]);
  if (next == '[' || next == 'O') {
    Piece p = Sequence(input, next == 'O');
    if (p.kind != Piece::kIncomplete || !at_end) return p;
    // Alt+[ or Alt+O, or a sequence cut off for good.
    return input.size() == 2 ? Key(2, AltKey(next)) : Key(input.size(), 0);
  }
  if (next == kEsc) return Key(1, pc::bios_key::kEsc);
  // Alt and a character beyond ASCII: the character alone.
  if (next >= 0x80) return {Piece::kNothing, 1};
  return Key(2, AltKey(next));
}

}  // namespace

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

void KeyDecoder::Feed(std::string_view bytes, std::vector<uint16_t>* keys) {
  pending_.append(bytes);
  Decode(false, keys);
}

void KeyDecoder::Timeout(std::vector<uint16_t>* keys) { Decode(true, keys); }

void KeyDecoder::Decode(bool at_end, std::vector<uint16_t>* keys) {
  size_t at = 0;
  while (at < pending_.size()) {
    Piece p = Next(std::string_view(pending_).substr(at), at_end);
    if (p.kind == Piece::kIncomplete) break;
    if (p.kind == Piece::kKey && p.key != 0) keys->push_back(p.key);
    at += p.length;
  }
  pending_.erase(0, at);
}

}  // namespace host
