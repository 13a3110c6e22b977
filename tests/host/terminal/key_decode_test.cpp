/*
 * Checks three ways to a BIOS key word, which holds the scan code in its high byte and the
 * character in its low byte: from ncurses codes, from key names in scripts and from raw terminal
 * bytes. A key the PC has no code for gives 0 in the first two and adds nothing to the list in the
 * third. KeyDecoder keeps state between calls: Feed appends finished keys, and an open sequence
 * stays pending until more bytes or Timeout settle it.
 */
#include "host/terminal/key_decode.h"

#include <curses.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/keyboard.h"

namespace {

TEST(KeyDecode, TerminalKeysAsTheBiosStoresThem) {
  struct Case {
    const char* what;
    // Needed because the two ranges overlap: KEY_UP is 259, which is also the number of a Unicode
    // character.
    bool function_key;
    uint32_t code;
    // For example 0x1E61 is scan code 1E with 61, the letter a; the capital changes only the low
    // byte, 0x1E41. Cursor keys have 0 as their low byte, and e acute has 0 as its high byte,
    // since no single key types it.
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
    // Words are accepted in either case, but a single character stands for itself: F alone is the
    // capital letter, 0x2146, and not an unfinished function key. Anything after a complete name
    // spoils it, so F1x and Enterx give 0.
    uint16_t want;
  } cases[] = {
      {"Enter", 0x1C0D}, {"esc", 0x011B},  {"Up", 0x4800},  {"Down", 0x5000}, {"Left", 0x4B00},
      {"Right", 0x4D00}, {"HOME", 0x4700}, {"End", 0x4F00}, {"Tab", 0x0F09},  {"Space", 0x3920},
      {"F2", 0x3C00},    {"F10", 0x4400},  {"x", 0x2D78},   {"7", 0x0837},    {"F11", 0},
      {"F", 0x2146},     {"Enterx", 0},    {"", 0},         {"F1x", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(pc::BiosKeyByName(c.name), c.want) << '"' << c.name << '"';
}

// Treats the bytes as all that will ever come: whatever is still open after Feed is settled by
// Timeout, which is how a lone Esc becomes a key. A new decoder for each call keeps one row's
// leftovers out of the next.
std::vector<uint16_t> Decoded(const std::string& bytes) {
  host::KeyDecoder decoder;
  std::vector<uint16_t> keys;
  decoder.Feed(bytes, &keys);
  if (decoder.Pending()) decoder.Timeout(&keys);
  return keys;
}

TEST(KeyDecode, TerminalSequencesAsTheBiosStoresThem) {
  struct Case {
    const char* what;
    // Some literals below are split because a hex escape takes in every hex digit that follows it:
    // written together, the escape and a following 1 or a would be read as one number.
    std::string bytes;
    // A broken sequence loses only itself: in the row cut by a control the Enter still counts, and
    // after the stray C3 the parenthesis comes out as 0x0A28.
    std::vector<uint16_t> want;
  } cases[] = {
      {"cursor keys, normal mode", "\x1B[A\x1B[B\x1B[D\x1B[C", {0x4800, 0x5000, 0x4B00, 0x4D00}},
      {"cursor keys, application mode", "\x1BOA\x1BOB\x1BOD\x1BOC", {0x4800, 0x5000, 0x4B00, 0x4D00}},
      {"home and end, xterm", "\x1B[H\x1B[F\x1BOH\x1BOF", {0x4700, 0x4F00, 0x4700, 0x4F00}},
      {"home and end, vt220 and rxvt", "\x1B[1~\x1B[4~\x1B[7~\x1B[8~", {0x4700, 0x4F00, 0x4700, 0x4F00}},
      {"insert, delete, page up and down", "\x1B[2~\x1B[3~\x1B[5~\x1B[6~", {0x5200, 0x5300, 0x4900, 0x5100}},
      {"keypad enter", "\x1BOM", {0x1C0D}},
      {"keypad 8 2 4 6 as the cursor block", "\x1BOx\x1BOr\x1BOt\x1BOv", {0x4800, 0x5000, 0x4B00, 0x4D00}},
      {"keypad 7 1 9 3 0 .", "\x1BOw\x1BOq\x1BOy\x1BOs\x1BOp\x1BOn", {0x4700, 0x4F00, 0x4900, 0x5100, 0x5200, 0x5300}},
      {"keypad 5 is nothing", "\x1BOu", {}},
      {"keypad operators", "\x1BOk\x1BOm\x1BOj\x1BOo", {0x0D2B, 0x0C2D, 0x092A, 0x352F}},
      {"modified cursor keys are the keys", "\x1B[1;5A\x1B[1;2B\x1B[3;3~\x1BO5D", {0x4800, 0x5000, 0x5300, 0x4B00}},
      {"F1-F4 both forms", "\x1BOP\x1BOS\x1B[11~\x1B[14~", {0x3B00, 0x3E00, 0x3B00, 0x3E00}},
      {"F5 and F10", "\x1B[15~\x1B[21~", {0x3F00, 0x4400}},
      {"F1 on the Linux console", "\x1B[[A", {0x3B00}},
      {"F11 has no code here", "\x1B[23~", {}},
      {"shift-tab", "\x1B[Z", {0x0F00}},
      {"Alt+letter: no Esc", "\x1Bx\x1BQ", {0x2D00, 0x1000}},
      {"Alt+digit: the top row's own codes",
       "\x1B"
       "1\x1B"
       "0",
       {0x7800, 0x8100}},
      {"Alt+Enter", "\x1B\r", {0x1C00}},
      {"Alt+O and Alt+[ alone", "\x1BO", {0x1800}},
      {"Alt+[ alone", "\x1B[", {0x1A00}},
      {"Esc alone", "\x1B", {0x011B}},
      {"Esc Esc", "\x1B\x1B", {0x011B, 0x011B}},
      {"Esc then a cursor key", "\x1B\x1B[A", {0x011B, 0x4800}},
      {"Enter, backspace, a character",
       "\r\x7F"
       "a",
       {0x1C0D, 0x0E08, 0x1E61}},
      {"UTF-8 the PC has", "\xC3\xA9\xE2\x96\x91", {0x0082, 0x00B0}},
      {"UTF-8 it lacks, and broken UTF-8", "\xE4\xB8\x80\xC3(\xFF", {0x0A28}},
      {"Alt and a character beyond ASCII", "\x1B\xC3\xA9", {0x0082}},
      {"mouse and reports are no keys",
       "\x1B[<0;10;5M\x1B[?1;2c"
       "a",
       {0x1E61}},
      {"a sequence cut by a control", "\x1B[1\r", {0x1C0D}},
      {"a sequence cut off for good", "\x1B[1;5", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(Decoded(c.bytes), c.want) << c.what;
}

TEST(KeyDecode, ASequenceSplitAcrossReadsIsOneKey) {
  host::KeyDecoder decoder;
  std::vector<uint16_t> keys;
  for (char b : std::string("\x1BOM\x1B[5~\xE2\x96\x91")) {
    // One byte at a time is the finest split there is, so the decoder must carry its state through
    // escape sequences and through the three bytes of one UTF-8 character alike.
    decoder.Feed(std::string(1, b), &keys);
  }
  // Each sequence ended with its own last byte, so no Timeout is needed to get the third key.
  EXPECT_FALSE(decoder.Pending());
  EXPECT_EQ(keys, (std::vector<uint16_t>{0x1C0D, 0x4900, 0x00B0}));
  decoder.Feed("\x1B", &keys);
  EXPECT_TRUE(decoder.Pending()) << "an Esc may still begin a sequence";
  EXPECT_EQ(keys.size(), 3u);
  // Joined to the Esc held back, these bytes make cursor up. Had the Esc been given out already,
  // they would be two capital letters.
  decoder.Feed("OA", &keys);
  EXPECT_EQ(keys.back(), 0x4800);
}

}  // namespace
