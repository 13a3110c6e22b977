/*
 * Turns a character or a key name into the 16-bit word of the BIOS keyboard buffer. BiosKeyByName
 * passes one-character names to BiosKeyForChar, which tries the special keys, then the control
 * codes, then the main block. Longer names are lowercased and matched against a list, then as
 * function keys.
 */
#include "pc/keyboard.h"

#include <cctype>
#include <string>

namespace pc {

namespace {

// Scan codes of the main block, by unshifted and shifted character.
struct KeyRow {
  uint8_t scan;
  char plain, shifted;
};
constexpr KeyRow kMainBlock[] = {
    {0x02, '1', '!'}, {0x03, '2', '@'},  {0x04, '3', '#'},         {0x05, '4', '$'}, {0x06, '5', '%'},
    {0x07, '6', '^'}, {0x08, '7', '&'},  {0x09, '8', '*'},         {0x0A, '9', '('}, {0x0B, '0', ')'},
    {0x0C, '-', '_'}, {0x0D, '=', '+'},  {0x10, 'q', 'Q'},         {0x11, 'w', 'W'}, {0x12, 'e', 'E'},
    {0x13, 'r', 'R'}, {0x14, 't', 'T'},  {0x15, 'y', 'Y'},         {0x16, 'u', 'U'}, {0x17, 'i', 'I'},
    {0x18, 'o', 'O'}, {0x19, 'p', 'P'},  {0x1A, '[', '{'},         {0x1B, ']', '}'}, {0x1E, 'a', 'A'},
    {0x1F, 's', 'S'}, {0x20, 'd', 'D'},  {0x21, 'f', 'F'},         {0x22, 'g', 'G'}, {0x23, 'h', 'H'},
    {0x24, 'j', 'J'}, {0x25, 'k', 'K'},  {0x26, 'l', 'L'},         {0x27, ';', ':'}, {0x28, '\'', '"'},
    {0x29, '`', '~'}, {0x2B, '\\', '|'}, {0x2C, 'z', 'Z'},         {0x2D, 'x', 'X'}, {0x2E, 'c', 'C'},
    {0x2F, 'v', 'V'}, {0x30, 'b', 'B'},  {0x31, 'n', 'N'},         {0x32, 'm', 'M'}, {0x33, ',', '<'},
    {0x34, '.', '>'}, {0x35, '/', '?'},  {scan::kSpace, ' ', ' '},
};

}  // namespace

uint16_t BiosKeyForChar(uint8_t c) {
  switch (c) {
    case key_char::kBackspace: return bios_key::kBackspace;
    case key_char::kTab: return bios_key::kTab;
    case '\n': return bios_key::Of(scan::kEnter, '\n');  // Ctrl+Enter
    case key_char::kEnter: return bios_key::kEnter;
    case key_char::kEsc: return bios_key::kEsc;
    default: break;
  }
  // Borrows the letter's scan code: for 3, 'c' gives 0x2E63, so the result is 0x2E03. The switch
  // comes first, so 10 is Ctrl+Enter and not Ctrl+J.
  if (c >= 1 && c <= 26) return static_cast<uint16_t>((BiosKeyForChar(static_cast<uint8_t>('a' + c - 1)) & 0xFF00) | c);
  for (const KeyRow& k : kMainBlock) {
    // Both characters of a key share its scan code: '1' gives 0x0231, '!' 0x0221.
    if (k.plain == c || k.shifted == c) return bios_key::Of(k.scan, c);
  }
  return c;
}

uint16_t BiosKeyByName(std::string_view name) {
  // Taken before the lowercasing, so "A" stays 0x1E41 and "f" is the letter.
  if (name.size() == 1) return BiosKeyForChar(static_cast<uint8_t>(name[0]));
  std::string n;
  // The cast matters: std::tolower is undefined for negative values other than EOF.
  for (char c : name) n += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  static const struct {
    const char* name;
    uint16_t key;
  } kNamed[] = {
      {"enter", bios_key::kEnter},   {"esc", bios_key::kEsc},
      {"escape", bios_key::kEsc},    {"up", bios_key::kUp},
      {"down", bios_key::kDown},     {"left", bios_key::kLeft},
      {"right", bios_key::kRight},   {"home", bios_key::kHome},
      {"end", bios_key::kEnd},       {"pgup", bios_key::kPageUp},
      {"pgdn", bios_key::kPageDown}, {"ins", bios_key::kInsert},
      {"del", bios_key::kDelete},    {"tab", bios_key::kTab},
      {"space", bios_key::kSpace},   {"backspace", bios_key::kBackspace},
  };
  for (const auto& k : kNamed) {
    if (n == k.name) return k.key;
  }
  // At most two digits get through, so the number cannot overflow.
  if (n.size() >= 2 && n.size() <= 3 && n[0] == 'f') {
    int f = 0;
    for (size_t i = 1; i < n.size(); i++) {
      if (!std::isdigit(static_cast<unsigned char>(n[i]))) return 0;
      f = f * 10 + (n[i] - '0');
    }
    // The scan code is the high byte, hence the shift: "f10" adds 0x0900 to kF1. "f0" and "f11"
    // fall through to 0.
    if (f >= 1 && f <= 10) return static_cast<uint16_t>(bios_key::kF1 + ((f - 1) << 8));
  }
  return 0;
}

}  // namespace pc
