/*
 * Follows the screen from video memory to a terminal: attribute bytes become a CellStyle, changed
 * cells and the cursor go to a CellSink, and the same renderer then draws through ncurses into a
 * pseudo-terminal whose bytes are read back. The renderer remembers what it sent last. Tests of an
 * update therefore render once, clear the sink or drain the terminal, and only then make their
 * change. With ncurses, Flush comes between Render and the Drain that looks for the drawn text.
 */
#include "host/terminal/cell_renderer.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <csignal>
#include <regex>
#include <string>
#include <vector>

#include "host/terminal/curses_screen.h"
#include "pc/api.h"
#include "pc/video.h"
#include "screen/adapter.h"
#include "support/machine_fixture.h"
#include "support/pty.h"

namespace {

using host::CellStyle;
using host::CursorLook;

// A terminal that keeps what it was sent.
struct MemorySink : host::CellSink {
  struct Cell {
    int row, column;
    char32_t ch;
    CellStyle style;
  };
  void Put(int row, int column, char32_t ch, const CellStyle& style) override {
    cells.push_back({row, column, ch, style});
  }
  void PlaceCursor(int row, int column, CursorLook l) override {
    cursor_row = row;
    cursor_column = column;
    look = l;
    // Counted so that a test can tell a cursor that was not sent from one sent again to the same
    // place.
    cursor_moves++;
  }
  void Flush() override {}
  // Forgets the cells and the count but keeps the last place and look of the cursor.
  void Clear() {
    cells.clear();
    cursor_moves = 0;
  }
  std::vector<Cell> cells;
  // -1 is no place on the screen, so a cursor that was never placed cannot pass for one at row 0.
  int cursor_row = -1, cursor_column = -1, cursor_moves = 0;
  CursorLook look = CursorLook::kNormal;
};

TEST(CellStyle, AttributesAsTheAdapterMeansThem) {
  struct Case {
    uint8_t attr;
    bool blink, mono;
    // Foreground, background, blink, underline. With blinking on, 0x9E is 14 on 1 and blinks; with
    // it off, bit 7 counts as part of the background, 1 + 8 = 9. On a mono adapter 0x01 becomes an
    // underlined 7 on 0, and 0x70, 0xF0 and 0x78 all become 0 on 7.
    CellStyle want;
  } cases[] = {
      {0x1E, true, false, {14, 1, false, false}},  {0x9E, true, false, {14, 1, true, false}},
      {0x9E, false, false, {14, 9, false, false}}, {0x8F, false, false, {15, 8, false, false}},
      {0xF1, false, false, {1, 15, false, false}}, {0x07, false, true, {7, 0, false, false}},
      {0x0F, false, true, {15, 0, false, false}},  {0x01, false, true, {7, 0, false, true}},
      {0x09, false, true, {15, 0, false, true}},   {0x70, false, true, {0, 7, false, false}},
      {0x00, false, true, {0, 0, false, false}},   {0x87, true, true, {7, 0, true, false}},
      {0xF0, false, true, {0, 7, false, false}},   {0x78, false, true, {0, 7, false, false}},
  };
  for (const Case& c : cases) {
    CellStyle s = host::StyleOf(c.attr, c.blink, c.mono);
    EXPECT_TRUE(s == c.want) << std::hex << "attr " << int(c.attr) << (c.blink ? " blink" : "")
                             << (c.mono ? " mono" : "") << ": fg " << int(s.fg) << " bg " << int(s.bg) << " blink "
                             << s.blink << " underline " << s.underline;
  }
}

TEST(CellStyle, CursorLooks) {
  // The high byte is the first scan line of the cursor and the low byte the last. 0x0607 and
  // 0x0C0D cover two lines at the bottom of the cell; 0x0007 and 0x060D cover eight and count as a
  // block. The flag hides the cursor whatever its shape.
  EXPECT_EQ(host::LookOf(0x0607, false), CursorLook::kNormal);
  EXPECT_EQ(host::LookOf(0x0C0D, false), CursorLook::kNormal);
  EXPECT_EQ(host::LookOf(0x0007, false), CursorLook::kBlock);
  EXPECT_EQ(host::LookOf(0x060D, false), CursorLook::kBlock);
  EXPECT_EQ(host::LookOf(0x0607, true), CursorLook::kHidden);
}

class RendererTest : public testing_support::MachineTest {
 protected:
  RendererTest() : renderer_(machine_.video()) {}
  host::ScreenRenderer renderer_;
  MemorySink sink_;
};

TEST_F(RendererTest, OnlyChangedCellsAreSent) {
  EXPECT_TRUE(renderer_.Render(sink_));
  // 80 columns by 25 rows: the first render has no earlier picture to compare with, so it sends
  // every cell.
  EXPECT_EQ(sink_.cells.size(), 2000u);
  sink_.Clear();
  EXPECT_FALSE(renderer_.Render(sink_)) << "nothing changed";
  EXPECT_TRUE(sink_.cells.empty());
  EXPECT_EQ(sink_.cursor_moves, 0);

  // A highlight moves: the same characters, other attributes.
  pc::Window(30, 12, 49, 13);
  pc::SetTextAttr(0xF0);
  pc::WriteText("Read Trouble Codes  ");
  renderer_.Render(sink_);
  sink_.Clear();
  pc::GotoXY(1, 1);
  pc::SetTextAttr(0x8F);
  pc::WriteText("Read");
  ASSERT_TRUE(renderer_.Render(sink_));
  ASSERT_EQ(sink_.cells.size(), 4u);
  for (int i = 0; i < 4; i++) {
    // The window starts at column 30 and row 12 counted from 1, while the sink counts from 0:
    // hence 29 and 11.
    EXPECT_EQ(sink_.cells[i].row, 11);
    EXPECT_EQ(sink_.cells[i].column, 29 + i);
    EXPECT_EQ(sink_.cells[i].ch, static_cast<char32_t>("Read"[i]));
    EXPECT_TRUE(sink_.cells[i].style == (CellStyle{15, 0, true, false})) << "blinking: bit 7 set, blink on";
  }
  sink_.Clear();

  // Blinking off changes the look of exactly the cells with bit 7.
  SetBlink(false);
  ASSERT_TRUE(renderer_.Render(sink_));
  // The four cells with 0x8F and the sixteen still with 0xF0 all have bit 7 set. They are sent
  // although no byte of the text changed, so the renderer must compare styles and not only video
  // memory.
  EXPECT_EQ(sink_.cells.size(), 20u);
  for (const auto& c : sink_.cells) EXPECT_EQ(c.style.blink, false);
  sink_.Clear();

  // Makes the renderer forget what it sent, so the whole screen goes out again though nothing on
  // it changed.
  renderer_.Invalidate();
  renderer_.Render(sink_);
  EXPECT_EQ(sink_.cells.size(), 2000u);
}

TEST_F(RendererTest, CursorPlaceAndShape) {
  renderer_.Render(sink_, 2, 3);
  EXPECT_EQ(sink_.cursor_row, 2);
  EXPECT_EQ(sink_.cursor_column, 3);
  sink_.Clear();
  pc::GotoXY(10, 5);
  // The two numbers are where the screen's top left corner lies in the sink. GotoXY counts from 1,
  // so column 10 and row 5 land on 3 + 9 and 2 + 4. No cell changed: the cursor alone makes Render
  // return true.
  ASSERT_TRUE(renderer_.Render(sink_, 2, 3));
  EXPECT_TRUE(sink_.cells.empty());
  EXPECT_EQ(sink_.cursor_row, 2 + 4);
  EXPECT_EQ(sink_.cursor_column, 3 + 9);
  EXPECT_EQ(sink_.look, CursorLook::kNormal);
  InitCursorShapes();
  SetCursor(CursorHidden);
  renderer_.Render(sink_);
  EXPECT_EQ(sink_.look, CursorLook::kHidden);
  SetCursor(CursorBlock);
  renderer_.Render(sink_);
  EXPECT_EQ(sink_.look, CursorLook::kBlock);
}

TEST_F(RendererTest, ControlCodesBecomeGlyphs) {
  pc::WriteText(Str255("\x1B[2J\x07"));
  renderer_.Render(sink_);
  // The escape is in cell 0, its three ordinary characters in cells 1 to 3 and the bell in cell 4.
  // Sent raw, this sequence would clear a real terminal instead of showing.
  EXPECT_EQ(sink_.cells[0].ch, U'←');
  EXPECT_EQ(sink_.cells[4].ch, U'•');
}

// The renderer through ncurses into a pseudo-terminal: what a real terminal receives.
class CursesTest : public RendererTest {
 protected:
  // As large as the PC's text screen, so every cell has a place on the terminal.
  CursesTest() : pty_(25, 80) {}
  testing_support::Pty pty_;
};

TEST_F(CursesTest, WritesOnlyWhatChanged) {
  ASSERT_TRUE(pty_.ok());
  pc::Window(1, 1, 80, 25);
  pc::SetTextAttr(0x1F);
  pc::ClrScr();
  pc::WriteText(Str255("\xC9\xCD\xBB Box \x1B[31m"));
  host::CursesScreen curses(pty_.out, pty_.in, "xterm-256color");
  ASSERT_TRUE(curses.ok());
  EXPECT_EQ(curses.colours(), 16);
  EXPECT_EQ(curses.rows(), 25);
  EXPECT_EQ(curses.columns(), 80);
  renderer_.Render(curses);
  curses.Flush();
  std::string first = pty_.Drain();
  EXPECT_NE(first.find("\x1B[?1049h"), std::string::npos) << "the alternate screen";
  EXPECT_NE(first.find("╔═╗ Box ←[31m"), std::string::npos) << "code page 437 as UTF-8, the escape as its glyph";

  EXPECT_FALSE(renderer_.Render(curses));
  curses.Flush();
  EXPECT_EQ(pty_.Drain(), "") << "nothing changed, nothing sent";

  pc::GotoXY(40, 12);
  pc::WriteChar(0xDB);
  renderer_.Render(curses);
  curses.Flush();
  std::string one = pty_.Drain();
  EXPECT_NE(one.find("█"), std::string::npos);
  EXPECT_LT(one.size(), 40u) << "one cell and the cursor, not the screen: " << testing::PrintToString(one);

  curses.End();
  EXPECT_NE(pty_.Drain().find("\x1B[?1049l"), std::string::npos) << "back to the ordinary screen";
}

TEST_F(CursesTest, EightColourTerminal) {
  ASSERT_TRUE(pty_.ok());
  host::CursesScreen curses(pty_.out, pty_.in, "xterm");
  ASSERT_TRUE(curses.ok());
  EXPECT_EQ(curses.colours(), 8);
  // Without blinking, 0x9E asks for background 9, which a terminal of eight colours does not have;
  // it falls back to 1, blue.
  SetBlink(false);
  pc::SetTextAttr(0x9E);  // bright yellow on light blue: bold yellow on blue here
  pc::WriteText("x");
  renderer_.Render(curses);
  curses.Flush();
  std::string out = pty_.Drain();
  size_t x = out.find('x');
  ASSERT_NE(x, std::string::npos);
  std::string before = out.substr(0, x);
  EXPECT_NE(before.find("\x1B[33m"), std::string::npos) << testing::PrintToString(before);
  EXPECT_NE(before.find("\x1B[44m"), std::string::npos) << testing::PrintToString(before);
  // Bold may come in one sequence with a reset or in one of its own; either will do.
  size_t sgr = before.rfind("\x1B[0;1m");
  EXPECT_TRUE(sgr != std::string::npos || before.rfind("\x1B[1m") != std::string::npos)
      << "bold for the bright foreground: " << testing::PrintToString(before);

  // Light grey on black is a pair like any other, whatever the terminal's own colours;
  // the terminal is back in those, in one sequence, before ncurses writes again.
  pc::SetTextAttr(0x07);
  pc::WriteText("y");
  renderer_.Render(curses);
  curses.Flush();
  out = pty_.Drain();
  size_t y = out.find('y');
  ASSERT_NE(y, std::string::npos) << testing::PrintToString(out);
  before = out.substr(0, y);
  EXPECT_NE(before.find("\x1B[37m"), std::string::npos) << testing::PrintToString(before);
  EXPECT_NE(before.find("\x1B[40m"), std::string::npos) << testing::PrintToString(before);
  EXPECT_EQ(out.substr(y).find("\x1B[3"), std::string::npos) << "not light grey again: " << testing::PrintToString(out);
  curses.End();
  out = pty_.Drain();
  EXPECT_NE(out.find("\x1B[39;49m"), std::string::npos) << testing::PrintToString(out);
  // The order matters: left until after the switch of screens, the reset would come too late and
  // the ordinary screen would first appear in the program's colours.
  EXPECT_LT(out.find("\x1B[39;49m"), out.find("\x1B[?1049l")) << testing::PrintToString(out);
}

// Updates send only what changed since the last, the colours included; a process that
// was stopped and continued finds the terminal as ncurses' resumption left it, and sends
// them again.
TEST_F(CursesTest, ColoursOnceUntilTheProcessContinues) {
  ASSERT_TRUE(pty_.ok());
  host::CursesScreen curses(pty_.out, pty_.in, "xterm-256color");
  ASSERT_TRUE(curses.ok());
  SetBlink(false);
  pc::SetTextAttr(0x1E);  // yellow on blue
  pc::WriteText("x");
  renderer_.Render(curses);
  curses.Flush();
  // Throws away the start-up sequences and the first picture, so that later drains hold updates
  // only.
  pty_.Drain();
  const auto update = [&](const char* text) {
    pc::WriteText(text);
    renderer_.Render(curses);
    curses.Flush();
    return pty_.Drain();
  };
  // The result is ignored on purpose: only from the next update on must the letter come alone,
  // which also means that no cursor movement is sent.
  update("y");
  EXPECT_EQ(update("v"), "v") << "the colours are the terminal's already";
  // raise returns only after a handler has run, so the next update is already the first one after
  // the continuation. The process need not really stop for this.
  ASSERT_EQ(::raise(SIGCONT), 0);
  std::string again = update("z");
  EXPECT_NE(again.find("\x1B[93m"), std::string::npos) << testing::PrintToString(again);
  EXPECT_NE(again.find("\x1B[44m"), std::string::npos) << testing::PrintToString(again);
}

// NO_COLOR set: the screen in the terminal's own colours, a background shown reversed
// and a bright foreground bold, as on a terminal without colours; set but empty it is
// as if not set.
TEST_F(CursesTest, NoColourSetDrawsWithoutColour) {
  ASSERT_TRUE(pty_.ok());
  struct Case {
    const char* value;
    int colours;
  } cases[] = {{"1", 0}, {"", 16}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    ::setenv("NO_COLOR", c.value, 1);
    // The variable is set only while the constructor runs, so NO_COLOR has to be read there, and
    // later tests do not inherit it.
    host::CursesScreen curses(pty_.out, pty_.in, "xterm-256color");
    ::unsetenv("NO_COLOR");
    ASSERT_TRUE(curses.ok());
    EXPECT_EQ(curses.colours(), c.colours);
    SetBlink(false);
    pc::SetTextAttr(0x1E);  // yellow on blue
    pc::ClrScr();
    pc::WriteText("x");
    renderer_.Render(curses);
    curses.Flush();
    std::string out = pty_.Drain();
    // Matches a sequence that ends in one of the eight basic colours, 30 to 37 or 40 to 47, or in
    // an indexed or direct colour after 38 or 48. The resets 39 and 49 do not match, nor do bold
    // and reverse.
    const bool coloured = std::regex_search(out, std::regex("\x1B\\[[0-9;]*([34][0-7]|[34]8;[25];[0-9;]+)m"));
    EXPECT_EQ(coloured, c.colours != 0) << testing::PrintToString(out);
    if (c.colours == 0) {
      EXPECT_TRUE(std::regex_search(out, std::regex("\x1B\\[([0-9]+;)*7m")))
          << "the background reversed: " << testing::PrintToString(out);
    }
    curses.End();
    pty_.Drain();
    // The renderer outlives this round's curses screen. The next round draws the same picture, so
    // without this its new screen would get no cells at all.
    renderer_.Invalidate();
  }
}

}  // namespace
