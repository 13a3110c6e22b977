#include "host/terminal/key_decode.h"

#include <curses.h>
#include <gtest/gtest.h>

#include "pc/keyboard.h"

namespace {

TEST(KeyDecode, TerminalKeysAsTheBiosStoresThem) {
  struct Case {
    const char* what;
    bool function_key;
    uint32_t code;
    uint16_t want;
  } cases[] = {
      {"up", true, KEY_UP, 0x4800},
      {"down", true, KEY_DOWN, 0x5000},
      {"left", true, KEY_LEFT, 0x4B00},
      {"right", true, KEY_RIGHT, 0x4D00},
      {"home", true, KEY_HOME, 0x4700},
      {"end", true, KEY_END, 0x4F00},
      {"keypad home", true, KEY_A1, 0x4700},
      {"keypad end", true, KEY_C1, 0x4F00},
      {"page up", true, KEY_PPAGE, 0x4900},
      {"page down", true, KEY_NPAGE, 0x5100},
      {"F1", true, static_cast<uint32_t>(KEY_F(1)), 0x3B00},
      {"F10", true, static_cast<uint32_t>(KEY_F(10)), 0x4400},
      {"F11 has no code here", true, static_cast<uint32_t>(KEY_F(11)), 0},
      {"keypad enter", true, KEY_ENTER, 0x1C0D},
      {"mouse", true, KEY_MOUSE, 0},
      {"enter", false, '\r', 0x1C0D},
      {"ctrl-enter", false, '\n', 0x1C0A},
      {"esc", false, 27, 0x011B},
      {"tab", false, '\t', 0x0F09},
      {"backspace as DEL", false, 127, 0x0E08},
      {"backspace as BS", false, 8, 0x0E08},
      {"space", false, ' ', 0x3920},
      {"a", false, 'a', 0x1E61},
      {"A", false, 'A', 0x1E41},
      {"z", false, 'z', 0x2C7A},
      {"1", false, '1', 0x0231},
      {"0", false, '0', 0x0B30},
      {"!", false, '!', 0x0221},
      {"?", false, '?', 0x353F},
      {"ctrl-c", false, 3, 0x2E03},
      {"e acute: code 0x82", false, 0xE9, 0x0082},
      {"a character the PC lacks", false, 0x4E00, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(host::BiosKeyFromCurses(c.function_key, c.code), c.want) << c.what;
}

TEST(KeyDecode, KeyNamesOfScripts) {
  struct Case {
    const char* name;
    uint16_t want;
  } cases[] = {
      {"Enter", 0x1C0D}, {"esc", 0x011B},  {"Up", 0x4800},  {"Down", 0x5000}, {"Left", 0x4B00},
      {"Right", 0x4D00}, {"HOME", 0x4700}, {"End", 0x4F00}, {"Tab", 0x0F09},  {"Space", 0x3920},
      {"F2", 0x3C00},    {"F10", 0x4400},  {"x", 0x2D78},   {"7", 0x0837},    {"F11", 0},
      {"F", 0x2146},     {"Enterx", 0},    {"", 0},         {"F1x", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(pc::BiosKeyByName(c.name), c.want) << '"' << c.name << '"';
}

}  // namespace
