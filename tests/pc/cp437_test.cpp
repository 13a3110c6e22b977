/*
 * Checks the code page 437 table and the conversions built on it. Printable codes are compared
 * with iconv and control codes with a list of glyphs; the later tests then rely on the table
 * itself to check that it can be reversed and survives a trip through UTF-8.
 */
#include "pc/cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <set>

namespace {

// The C library's own code page 437, an independent account of the printable codes.
char32_t LibcCp437(uint8_t code) {
  iconv_t cd = iconv_open("UTF-32LE", "CP437");
  // 0xFFFFFFFF lies beyond the last Unicode code point, so a failed conversion shows up as a
  // mismatch and cannot pass for a character.
  if (cd == reinterpret_cast<iconv_t>(-1)) return 0xFFFFFFFF;
  char in[1] = {static_cast<char>(code)};
  unsigned char out[4] = {};
  char* ip = in;
  char* op = reinterpret_cast<char*>(out);
  size_t il = 1, ol = 4;
  size_t r = iconv(cd, &ip, &il, &op, &ol);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1)) return 0xFFFFFFFF;
  // Joins the bytes lowest first, whatever the host's own byte order: 00 25 00 00 becomes U+2500.
  return out[0] | out[1] << 8 | out[2] << 16 | static_cast<char32_t>(out[3]) << 24;
}

TEST(Cp437, PrintableCodesAgreeWithTheCLibrary) {
  for (int c = 0x20; c <= 0xFF; c++) {
    // iconv gives the DEL control for this code, where the table has a glyph; the next test covers
    // it.
    if (c == 0x7F) continue;
    EXPECT_EQ(pc::kCp437[c], LibcCp437(static_cast<uint8_t>(c))) << "code 0x" << std::hex << c;
  }
}

TEST(Cp437, ControlCodesAreTheirGlyphs) {
  struct Case {
    uint8_t code;
    const char* glyph;
  } cases[] = {
      {0, " "},  {1, "☺"},  {2, "☻"},  {3, "♥"},  {4, "♦"},  {5, "♣"},   {6, "♠"},  {7, "•"},  {8, "◘"},
      {9, "○"},  {10, "◙"}, {11, "♂"}, {12, "♀"}, {13, "♪"}, {14, "♫"},  {15, "☼"}, {16, "►"}, {17, "◄"},
      {18, "↕"}, {19, "‼"}, {20, "¶"}, {21, "§"}, {22, "▬"}, {23, "↨"},  {24, "↑"}, {25, "↓"}, {26, "→"},
      {27, "←"}, {28, "∟"}, {29, "↔"}, {30, "▲"}, {31, "▼"}, {127, "⌂"},
  };
  for (const Case& c : cases) {
    // Built with an explicit length, because code 0 would end a C string and leave nothing to
    // convert.
    EXPECT_EQ(pc::Cp437ToUtf8(std::string(1, static_cast<char>(c.code))), c.glyph) << "code " << int(c.code);
  }
}

TEST(Cp437, FramesAndBlocks) {
  EXPECT_EQ(pc::Cp437ToUtf8("\xDA\xC4\xBF\xB3\xC0\xD9"), "┌─┐│└┘");
  EXPECT_EQ(pc::Cp437ToUtf8("\xC9\xCD\xBB\xBA\xC8\xBC"), "╔═╗║╚╝");
  EXPECT_EQ(pc::Cp437ToUtf8("\xB0\xB1\xB2\xDB\xDC\xDD\xDE\xDF"), "░▒▓█▄▌▐▀");
}

TEST(Cp437, EveryCodeIsOneDistinctPrintableCharacter) {
  std::set<char32_t> seen;
  // Starts at 1 because code 0 is shown as a space, just as code 32 is, and would count as a
  // repeat.
  for (int c = 1; c < 256; c++) {
    char32_t u = pc::kCp437[c];
    EXPECT_FALSE(u < 0x20 || (u >= 0x7F && u < 0xA0)) << "code " << c << " is a terminal control";
    EXPECT_TRUE(seen.insert(u).second) << "code " << c << " repeats another";
    uint8_t back = 0;
    ASSERT_TRUE(pc::Cp437FromUnicode(u, &back)) << c;
    EXPECT_EQ(back, c);
  }
  uint8_t none = 0;
  EXPECT_FALSE(pc::Cp437FromUnicode(U'€', &none));
}

TEST(Cp437, Utf8RoundTrip) {
  std::string all;
  for (int c = 1; c < 256; c++) all += static_cast<char>(c);
  std::u32string decoded;
  ASSERT_TRUE(pc::DecodeUtf8(pc::Cp437ToUtf8(all), &decoded));
  ASSERT_EQ(decoded.size(), 255u);
  for (int c = 1; c < 256; c++) EXPECT_EQ(decoded[c - 1], pc::kCp437[c]);
  // E2 opens a sequence of three bytes, and just two are there.
  EXPECT_FALSE(pc::DecodeUtf8("\xE2\x95", &decoded)) << "cut sequence";
  EXPECT_FALSE(pc::DecodeUtf8("\x80", &decoded)) << "stray continuation byte";
}

}  // namespace
