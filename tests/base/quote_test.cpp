/*
 * Passes awkward byte strings to Quoted, QuotedIfNeeded and Escaped and compares the text that
 * comes back. One table serves the first two, since they share the escapes and the cut and differ
 * in whether a plain value gets quotes. Escaped takes whole messages and has its own test.
 */
#include "base/quote.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Quoted, ShowsAValueSafely) {
  // These two lengths sit at the cut of 200 bytes. A two-byte letter after 199 would end at byte
  // 201, so it is dropped whole and 199 bytes are shown before the dots.
  const std::string a199(199, 'a'), a200(200, 'a');
  struct Case {
    const char* what;
    std::string value, quoted, if_needed;
  } cases[] = {
      {"a plain value", "/dev/ttyUSB0@38400", "'/dev/ttyUSB0@38400'", "/dev/ttyUSB0@38400"},
      {"an escape sequence that would retitle the window", "\x1b]0;X\a", "'\\x1B]0;X\\x07'", "'\\x1B]0;X\\x07'"},
      {"blanks", "CAN 11/125", "'CAN 11/125'", "'CAN 11/125'"},
      {"quote and backslash", "it's a\\b", "'it\\'s a\\\\b'", "'it\\'s a\\\\b'"},
      {"a double quote", "a\"b", "'a\"b'", "'a\"b'"},
      {"a delete", "a\x7f", "'a\\x7F'", "'a\\x7F'"},
      {"letters of other languages", "Z\xc3\xbcrich", "'Z\xc3\xbcrich'", "Z\xc3\xbcrich"},
      {"a C1 control in UTF-8 (CSI)",
       "\xc2\x9b"
       "2J",
       "'\\xC2\\x9B2J'", "'\\xC2\\x9B2J'"},
      {"an overlong form", "\xc0\xaf", "'\\xC0\\xAF'", "'\\xC0\\xAF'"},
      {"a surrogate", "\xed\xa0\x80", "'\\xED\\xA0\\x80'", "'\\xED\\xA0\\x80'"},
      {"a sequence cut short", "\xe2\x82", "'\\xE2\\x82'", "'\\xE2\\x82'"},
      {"empty", "", "''", "''"},
      {"the longest shown whole", a200, "'" + a200 + "'", a200},
      {"one byte more is cut", a200 + "b", "'" + a200 + "'...", "'" + a200 + "'..."},
      {"a character is not split by the cut", a199 + "\xc3\xbc", "'" + a199 + "'...", "'" + a199 + "'..."},
      {"a huge value", std::string(100000, 'x'), "'" + std::string(200, 'x') + "'...",
       "'" + std::string(200, 'x') + "'..."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Quoted(c.value), c.quoted) << c.what;
    EXPECT_EQ(QuotedIfNeeded(c.value), c.if_needed) << c.what;
  }
}

TEST(Escaped, KeepsAMessageButNotItsControls) {
  // Quotes and backslashes stay as they are here, unlike in Quoted: the message brings its own,
  // and a second escape would garble them.
  EXPECT_EQ(Escaped("expected hex digit, saw '\x1b'"), "expected hex digit, saw '\\x1B'");
  EXPECT_EQ(Escaped("unknown escape sequence '\\q'"), "unknown escape sequence '\\q'");
  EXPECT_EQ(Escaped(std::string(300, 'k')), std::string(200, 'k') + "...");
}

}  // namespace
