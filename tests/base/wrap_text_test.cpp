/*
 * Checks the layout of text for a box, where a line holds two columns less than the width passed
 * in. WrapText puts no line breaks in its result: it fills each line with blanks, so that a reader
 * can cut the text into equal pieces. The tests therefore count characters, mostly modulo the line
 * length.
 */
#include "base/wrap_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// WrapText changes its argument in place, so the text goes through a Str255 copy and is cut at 255
// characters on the way in.
std::string Wrapped(const std::string& text, int width) {
  Str255 s(text);
  WrapText(s, static_cast<int16_t>(width));
  return s.ToStd();
}

struct Case {
  const char* what;
  std::string text;
  int width;
  std::string want;
};

TEST(WrapText, LaysOutLines) {
  const std::string w26 = "Trouble codes cleared successfully.";
  const Case cases[] = {
      {"empty stays empty", "", 7, ""},
      {"short word pushed to the next line", "ab abcde", 7, "ab   abcde"},
      {"leading blank moves to the line end", "abcde fgh", 7, "abcdefgh  "},
      {"fits one line, filled", "Are you sure?", 28, "Are you sure?" + std::string(13, ' ')},
      {"carriage return breaks the line", "ab\rcd", 7, "ab   cd   "},
      {"two carriage returns give an empty line", "ab\r\rcd", 7, "ab        cd   "},
      {"carriage return at the start of a line: an empty line",
       "abcd\r"
       "e",
       6, "abcd    e   "},
      {"carriage return in a line's last column ends only that line", "abcd\re", 7, "abcd e    "},
      {"line feed is a letter", "ab\ncd", 7, "ab\ncd"},
      {"a box text", w26, 28, "Trouble codes cleared     successfully." + std::string(13, ' ')},
      {"second leading blank stays", "abcde  fg", 7, "abcde fg  "},
  };
  for (const Case& c : cases) EXPECT_EQ(Wrapped(c.text, c.width), c.want) << c.what;
}

TEST(WrapText, FullTextIsNotFilled) {
  std::string text;
  while (text.size() < 255) text += "abcd ";
  text.resize(255);
  std::string out = Wrapped(text, 28);
  EXPECT_EQ(out.size(), 255u);
  // Width 28 gives lines of 26. Nine lines make 234 characters and ten would need 260, more than
  // the string holds, so the last line stays short.
  EXPECT_NE(out.size() % 26, 0u);
}

TEST(WrapText, WordLongerThanALineIsBrokenAtTheLineEnd) {
  // An interface reply quoted in an error message can be one long word.
  std::string reply = "Unknown error received from the ELM32x device: \"" + std::string(40, '7') + "\"";
  std::string out = Wrapped(reply, 28);
  EXPECT_NE(out.find(std::string(40, '7')), std::string::npos);
  EXPECT_EQ(out.size() % 26, 0u);
  EXPECT_LT(out.size(), 255u);
  // The long word starts where it stood after the words before it were wrapped.
  EXPECT_EQ(out.substr(0, 26), "Unknown error received    ");
  // Lines of five: 5 + 5 + 2 letters, then three blanks to fill the third line.
  EXPECT_EQ(Wrapped(std::string(12, 'x'), 7), std::string(12, 'x') + "   ");
}

}  // namespace
