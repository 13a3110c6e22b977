/*
 * Exercises the windowed text-console calls and checks them from outside: through their getters,
 * through the characters and attributes in video memory, and through the lines that reached the
 * host. The calls take 1-based coordinates, and cursor positions are relative to the current
 * window, while GetWindow and the video cursor are 0-based, so expected values shift by one
 * depending on where they are read. The window, cursor and attribute live on between calls, so a
 * test sets what it relies on before it checks. The last test also changes which machine is
 * current, because the free functions act on that one.
 */
#include "pc/console.h"

#include <gtest/gtest.h>

#include "pc/api.h"
#include "support/machine_fixture.h"
#include "support/screen_text.h"

namespace {

using testing_support::AttrAt;
using testing_support::AttrRun;
using testing_support::ScreenText;

class ConsoleTest : public testing_support::MachineTest {
 protected:
  // Gives the corners as "left,top-right,bottom", so one string comparison covers all four and a
  // mismatch prints as numbers, not as raw bytes.
  std::string WindowText() {
    uint8_t l, t, r, b;
    pc::GetWindow(l, t, r, b);
    return std::to_string(l) + "," + std::to_string(t) + "-" + std::to_string(r) + "," + std::to_string(b);
  }
};

TEST_F(ConsoleTest, WindowsOutsideTheScreenOrCrossedAreIgnored) {
  struct Case {
    int x1, y1, x2, y2;
    const char* want;  // corners afterwards, 0-based
  } cases[] = {
      {1, 1, 80, 25, "0,0-79,24"},   {29, 11, 51, 16, "28,10-50,15"}, {5, 5, 5, 5, "4,4-4,4"},
      {0, 1, 80, 25, "10,10-20,20"}, {1, 0, 80, 25, "10,10-20,20"},   {1, 1, 81, 25, "10,10-20,20"},
      {1, 1, 80, 26, "10,10-20,20"}, {30, 5, 29, 6, "10,10-20,20"},   {5, 9, 6, 8, "10,10-20,20"},
  };
  for (const Case& c : cases) {
    // A known window goes in before each case. It reads back as 10,10-20,20, so a row that expects
    // those corners is one whose call must change nothing.
    pc::Window(11, 11, 21, 21);
    pc::Window(static_cast<uint8_t>(c.x1), static_cast<uint8_t>(c.y1), static_cast<uint8_t>(c.x2),
               static_cast<uint8_t>(c.y2));
    EXPECT_EQ(WindowText(), c.want) << c.x1 << "," << c.y1 << "," << c.x2 << "," << c.y2;
  }
}

TEST_F(ConsoleTest, CursorIsRelativeToTheWindow) {
  pc::Window(29, 11, 51, 16);
  EXPECT_EQ(pc::WhereX(), 1);
  EXPECT_EQ(pc::WhereY(), 1);
  EXPECT_EQ(machine_.video().cursor_column(), 28) << "a new window puts the cursor at its corner";
  // Column 3 of a window that starts at 29 is screen column 31, which is 30 when counted from 0;
  // row 2 from 11 is row 12, counted as 11.
  pc::GotoXY(3, 2);
  EXPECT_EQ(machine_.video().cursor_column(), 30);
  EXPECT_EQ(machine_.video().cursor_row(), 11);
  EXPECT_EQ(pc::WhereX(), 3);
  EXPECT_EQ(pc::WhereY(), 2);
  // The window is 51 - 29 + 1 = 23 columns wide and 16 - 11 + 1 = 6 rows high.
  pc::GotoXY(23, 6);  // the last cell
  EXPECT_EQ(pc::WhereX(), 23);
  for (auto [x, y] : {std::pair{24, 1}, {1, 7}, {0, 1}, {1, 0}}) {
    pc::GotoXY(static_cast<uint8_t>(x), static_cast<uint8_t>(y));
    EXPECT_EQ(pc::WhereX(), 23) << x << "," << y << " is outside: ignored";
    EXPECT_EQ(pc::WhereY(), 6) << x << "," << y;
  }
}

TEST_F(ConsoleTest, ClrScrBlanksOnlyTheWindow) {
  testing_support::FillScreenWithPattern(machine_);
  pc::Window(3, 2, 6, 4);
  pc::SetTextAttr(0x1E);
  EXPECT_EQ(pc::TextAttr(), 0x1E);
  // Moves the cursor off the corner, so that finding it at 1,1 afterwards shows that ClrScr
  // brought it home.
  pc::GotoXY(2, 2);
  pc::ClrScr();
  EXPECT_EQ(pc::WhereX(), 1);
  EXPECT_EQ(pc::WhereY(), 1);
  // Covers the window and a border one cell wide around it, so a clear that runs over by a row or
  // column on any side is caught.
  for (int y = 1; y <= 5; y++) {
    for (int x = 1; x <= 7; x++) {
      bool inside = x >= 3 && x <= 6 && y >= 2 && y <= 4;
      EXPECT_EQ(ScreenText(machine_, x, y, 1) == " " && AttrAt(machine_, x, y) == 0x1E, inside) << x << "," << y;
    }
  }
}

TEST_F(ConsoleTest, WritingWrapsAndScrollsInsideTheWindow) {
  testing_support::FillScreenWithPattern(machine_);
  pc::Window(11, 3, 14, 4);  // four columns, two rows
  pc::SetTextAttr(0x2F);
  pc::ClrScr();
  pc::WriteText("abcdefg");
  EXPECT_EQ(ScreenText(machine_, 11, 3, 4), "abcd");
  EXPECT_EQ(ScreenText(machine_, 11, 4, 4), "efg ");
  EXPECT_EQ(pc::WhereX(), 4);
  EXPECT_EQ(pc::WhereY(), 2);
  // Keeps the row below the window and the ten cells to its right, to show that the scroll moves
  // neither.
  std::string outside = ScreenText(machine_, 1, 5, 80) + ScreenText(machine_, 15, 3, 10);
  // The window's last cell: the cursor wraps and the window scrolls up one row.
  pc::WriteChar(27);
  EXPECT_EQ(ScreenText(machine_, 11, 3, 4), "efg←");
  EXPECT_EQ(ScreenText(machine_, 11, 4, 4), "    ");
  // The row scrolled in is blank in the current attribute, not in whatever colours were there.
  EXPECT_TRUE(AttrRun(machine_, 11, 4, 4, 0x2F));
  EXPECT_EQ(pc::WhereX(), 1);
  EXPECT_EQ(pc::WhereY(), 2);
  EXPECT_EQ(ScreenText(machine_, 1, 5, 80) + ScreenText(machine_, 15, 3, 10), outside);
  // Every byte is a character: carriage return and line feed included.
  pc::WriteText(Str255("\r\n"));
  EXPECT_EQ(ScreenText(machine_, 11, 4, 2), "♪◙");
}

TEST_F(ConsoleTest, DrawingTakesTheScreenAndLineOutputStaysInVideoMemory) {
  pc::ConsoleWriteLn("");
  pc::ConsoleWriteLn("Quivelan, Version 0.96");
  EXPECT_EQ(host_.console, "\nQuivelan, Version 0.96\n");
  EXPECT_EQ(ScreenText(machine_, 1, 2, 22), "Quivelan, Version 0.96");
  EXPECT_EQ(pc::WhereY(), 3);
  // Looking and choosing an attribute do not take the screen.
  uint8_t l, t, r, b;
  pc::GetWindow(l, t, r, b);
  pc::WhereX();
  pc::SetTextAttr(0x70);
  EXPECT_FALSE(machine_.console().screen_taken());

  struct Case {
    const char* what;
    void (*draw)();
  } cases[] = {
      {"Window", [] { pc::Window(1, 1, 80, 25); }},
      {"GotoXY", [] { pc::GotoXY(1, 1); }},
      {"ClrScr", [] { pc::ClrScr(); }},
      {"WriteText", [] { pc::WriteText("x"); }},
      {"WriteChar", [] { pc::WriteChar('x'); }},
      {"PokeB into video memory", [] { pc::PokeB(0xB800, 10, 'x'); }},
  };
  for (const Case& c : cases) {
    // A fresh machine for each call, since once one call has taken the screen the next would prove
    // nothing.
    pc::Machine m(&host_);
    m.MakeCurrent();
    c.draw();
    EXPECT_TRUE(m.console().screen_taken()) << c.what;
  }
  machine_.MakeCurrent();
  pc::PokeB(0xB000, 10, 'x');  // not the colour screen's memory
  EXPECT_FALSE(machine_.console().screen_taken());
  // The screen is still not taken, so the line goes on to the host. The comparison also shows that
  // none of the drawing above added to the host's text.
  pc::ConsoleWriteLn("later");
  EXPECT_EQ(host_.console, "\nQuivelan, Version 0.96\nlater\n");
}

}  // namespace
