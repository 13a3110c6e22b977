/*
 * Feeds an LcdDisplay its byte stream and checks what is shown of it: glyphs as characters, the
 * panel as lines of text and the panel as cells of a curses window. The macro has to be set before
 * the first include, because curses.h declares the wide-character calls used here only when it is
 * on.
 */
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include "host/terminal/lcd_panel.h"

#include <curses.h>
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using devices::LcdDisplay;

void Feed(LcdDisplay& lcd, const std::string& bytes) {
  // Through unsigned char, so that the command byte 0xFE does not turn negative where char is
  // signed.
  for (unsigned char c : bytes) lcd.Take(c);
}

struct GlyphCase {
  const char* name;
  // Eight rows from the top, five pixels each, with 16 the leftmost: 24 is the left two columns
  // and 3 the right two. Higher bits are dropped, so 0xE8 counts as 8.
  LcdDisplay::Glyph rows;
  // A shape that is no arrow is reduced to quarters of the cell: the single dot 16 in the seventh
  // row shows as the lower left one.
  char32_t shown;
};
std::ostream& operator<<(std::ostream& os, const GlyphCase& c) { return os << c.name; }

TEST(LcdPanel, GlyphsShowAsTheirShape) {
  const GlyphCase cases[] = {
      {"left arrow", {2, 6, 14, 30, 14, 6, 2, 0}, U'◀'},
      {"right arrow", {8, 12, 14, 15, 14, 12, 8, 0}, U'▶'},
      {"right arrow with bits above the five", {0xE8, 12, 14, 15, 14, 12, 8, 0}, U'▶'},
      {"empty", {0, 0, 0, 0, 0, 0, 0, 0}, U' '},
      {"full", {31, 31, 31, 31, 31, 31, 31, 31}, U'█'},
      {"upper half", {31, 31, 31, 31, 0, 0, 0, 0}, U'▀'},
      {"lower half", {0, 0, 0, 0, 31, 31, 31, 31}, U'▄'},
      {"left two columns", {24, 24, 24, 24, 24, 24, 24, 24}, U'▌'},
      {"right two columns", {3, 3, 3, 3, 3, 3, 3, 3}, U'▐'},
      {"top left corner", {24, 24, 24, 24, 0, 0, 0, 0}, U'▘'},
      {"diagonal halves", {3, 3, 3, 3, 24, 24, 24, 24}, U'▞'},
      {"an underline", {0, 0, 0, 0, 0, 0, 0, 31}, U'▄'},
      {"one dot", {0, 0, 0, 0, 0, 0, 16, 0}, U'▖'},
  };
  for (const GlyphCase& c : cases) EXPECT_EQ(host::GlyphCodePoint(c.rows), c.shown) << c;
  // One pixel off is another shape.
  EXPECT_NE(host::GlyphCodePoint({8, 12, 14, 14, 14, 12, 8, 0}), U'▶');
  EXPECT_NE(host::GlyphCodePoint({2, 6, 14, 30, 14, 6, 2, 1}), U'◀');
}

TEST(LcdPanel, TextShowsTheFrameAndTheFourRows) {
  LcdDisplay lcd;
  // The length is given because the glyph ends in a zero byte, which a plain C string would lose.
  Feed(lcd, std::string("\xFEN\x01\x08\x0C\x0E\x0F\x0E\x0C\x08\x00", 11));
  Feed(lcd, std::string("\x00", 1));  // glyph 0 never defined: blank
  // FE G takes the column and then the row, both from 1; FE N above takes the glyph's number and
  // its eight rows.
  Feed(lcd, "\xFEG\x01\x02\x01Read Trouble Codes");
  Feed(lcd,
       "\xFEG\x01\x03\x09"
       "Clear Codes");  // 9 is glyph 1 again
  Feed(lcd, "\xFEG\x10\x04\x5C\x7E\xB1\xE4");
  const std::vector<std::string> expected = {
      "┌────────────────────┐", "│                    │", "│▶Read Trouble Codes │",
      "│▶Clear Codes        │", "│               ¥→ｱμ │", "└────────────────────┘",
  };
  EXPECT_EQ(host::LcdPanelText(lcd), expected);
}

// A curses screen on files, so the window's cells can be read back.
class CursesPanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Copied, because a later setlocale call may overwrite the string returned.
    old_locale_ = setlocale(LC_ALL, nullptr);
    setlocale(LC_ALL, "C.UTF-8");
    out_ = tmpfile();
    in_ = tmpfile();
    screen_ = newterm("xterm-256color", out_, in_);
    ASSERT_NE(screen_, nullptr);
  }
  void TearDown() override {
    endwin();
    // The screen writes to out_, so it goes before the files are closed.
    delscreen(screen_);
    fclose(out_);
    fclose(in_);
    setlocale(LC_ALL, old_locale_.c_str());
  }
  static wchar_t CellChar(WINDOW* win, int y, int x, attr_t* attrs = nullptr) {
    cchar_t cell;
    mvwin_wch(win, y, x, &cell);
    // One more than the most characters a cell holds, for the terminating null.
    wchar_t text[CCHARW_MAX + 1];
    attr_t a;
    short pair;
    getcchar(&cell, text, &a, &pair, nullptr);
    if (attrs) *attrs = a;
    return text[0];
  }

  std::string old_locale_;
  FILE* out_ = nullptr;
  FILE* in_ = nullptr;
  SCREEN* screen_ = nullptr;
};

TEST_F(CursesPanelTest, DrawsTheDisplayInItsFrameOnlyWhenItChanged) {
  LcdDisplay lcd;
  host::LcdPanel panel(lcd, 2, 5);
  WINDOW* win = panel.window();
  ASSERT_NE(win, nullptr);
  EXPECT_EQ(getbegy(win), 2);
  EXPECT_EQ(getbegx(win), 5);
  EXPECT_TRUE(panel.Update());
  EXPECT_FALSE(panel.Update());

  Feed(lcd, std::string("\xFEN\x00\x02\x06\x0E\x1E\x0E\x06\x02\x00\xFEG\x03\x04", 15));
  Feed(lcd, std::string("\x00 Yes", 5));
  EXPECT_TRUE(panel.Update());
  // The frame takes row 0 and column 0 of the window, so the display's positions, counted from 1,
  // serve as window positions unchanged.
  EXPECT_EQ(CellChar(win, 4, 3), L'◀');
  EXPECT_EQ(CellChar(win, 4, 5), L'Y');
  EXPECT_EQ(CellChar(win, 1, 20), L' ');
  chtype corner = mvwinch(win, 0, 0) & A_CHARTEXT;
  EXPECT_NE(corner, static_cast<chtype>(' '));
  EXPECT_FALSE(panel.Update());

  // The cursor shows where it stands, in its mode.
  Feed(lcd, "\xFES");
  EXPECT_TRUE(panel.Update());
  attr_t attrs = 0;
  // The glyph and the four characters after it filled columns 3 to 7, which leaves the cursor on
  // 8.
  CellChar(win, 4, 8, &attrs);
  EXPECT_TRUE(attrs & A_REVERSE);
  CellChar(win, 4, 7, &attrs);
  EXPECT_FALSE(attrs & A_REVERSE);

  panel.Invalidate();
  EXPECT_TRUE(panel.Update());
}

}  // namespace
