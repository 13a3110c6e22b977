/*
 * Drives a simulated 4 by 20 character display with bytes and checks its cells, cursor, glyphs and
 * counters. Most tests use Feed, which hands bytes straight to Take, where the FE prefix starts a
 * command and other bytes are text. The receiver tests look at the serial line alone:
 * ReceiveCharacter turns one sent character into the bytes that a receiver at another speed or
 * format would read, possibly none or several. ReceiveFromPc joins the two, so a wrong speed ends
 * up as wrong text.
 */
#include "devices/lcd_display.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/uart_registers.h"

namespace {

constexpr uint8_t k8N1 = pc::Lcr::Data8, k7E1 = pc::Lcr::Data7 | pc::Lcr::ParityEven;
constexpr uint8_t kDtrRtsOut2 = pc::Mcr::Dtr | pc::Mcr::Rts | pc::Mcr::Out2;

using devices::LcdDisplay;

std::string Blank(int n = 20) { return std::string(n, ' '); }
// The text must not be longer than 20 characters: a negative count would become a huge string
// length.
std::string Padded(const std::string& s) { return s + Blank(20 - static_cast<int>(s.size())); }

// Goes past the serial line, so speed and format play no part here.
void Feed(LcdDisplay& lcd, const std::string& bytes) {
  for (unsigned char c : bytes) lcd.Take(c);
}
// Built character by character and not from a C string, so arguments may be zero, as in the goto
// to column 0.
std::string Cmd(char letter, std::vector<uint8_t> args = {}) {
  std::string s{'\xFE', letter};
  for (uint8_t a : args) s += static_cast<char>(a);
  return s;
}

TEST(LcdDisplay, StartsBlankWithTheCursorHomeAndNoCursorShown) {
  LcdDisplay lcd;
  EXPECT_EQ(lcd.Rows(), std::vector<std::string>(4, Blank()));
  EXPECT_EQ(lcd.cursor_column(), 1);
  EXPECT_EQ(lcd.cursor_row(), 1);
  EXPECT_FALSE(lcd.underline_cursor());
  EXPECT_FALSE(lcd.block_cursor());
  EXPECT_TRUE(lcd.auto_wrap());
  EXPECT_FALSE(lcd.auto_scroll());
  EXPECT_EQ(lcd.baud(), 19200u);
  for (int g = 0; g < 8; g++) EXPECT_EQ(lcd.glyph(g), LcdDisplay::Glyph{}) << g;
}

TEST(LcdDisplay, TextRunsOnFromColumnTwentyToTheNextRow) {
  LcdDisplay lcd;
  // Twenty-five letters: twenty fill row 1 and five go to row 2, which leaves the cursor in column
  // 6.
  Feed(lcd, "abcdefghijklmnopqrstUVWXY");
  EXPECT_EQ(lcd.Row(1), "abcdefghijklmnopqrst");
  EXPECT_EQ(lcd.Row(2), Padded("UVWXY"));
  EXPECT_EQ(lcd.cursor_column(), 6);
  EXPECT_EQ(lcd.cursor_row(), 2);
}

TEST(LcdDisplay, PastTheLastCellTextWrapsToTheTopOrScrollsTheRowsUp) {
  LcdDisplay lcd;
  // The goto takes the column first, then the row. "4!" fills columns 19 and 20 of row 4, after
  // which the cursor is back at the first cell with nothing moved. The x then overwrites one cell
  // and the 1 in column 20 remains.
  Feed(lcd, Cmd('G', {20, 1}) + "1" + Cmd('G', {20, 2}) + "2" + Cmd('G', {19, 4}) + "4!");
  EXPECT_EQ(lcd.cursor_column(), 1);
  EXPECT_EQ(lcd.cursor_row(), 1);
  Feed(lcd, "x");
  EXPECT_EQ(lcd.Row(1), "x" + Blank(18) + "1");

  LcdDisplay scrolling;
  // With scrolling on, text past the last cell moves all rows up by one: the 2 goes from row 2 to
  // row 1, "4!" from row 4 to row 3, and "next" lands in the emptied row 4.
  Feed(scrolling, Cmd('Q') + Cmd('G', {20, 2}) + "2" + Cmd('G', {19, 4}) + "4!" + "next");
  EXPECT_EQ(scrolling.Rows(), (std::vector<std::string>{Blank(19) + "2", Blank(), Blank(18) + "4!", Padded("next")}));
  EXPECT_EQ(scrolling.cursor_row(), 4);
  EXPECT_EQ(scrolling.cursor_column(), 5);
}

TEST(LcdDisplay, WithoutLineWrapTextPastColumnTwentyIsLost) {
  LcdDisplay lcd;
  // Columns 18 to 20 take a, b and c; d, e and f are dropped until a goto moves the cursor away
  // from the edge.
  Feed(lcd, Cmd('D') + Cmd('G', {18, 1}) + "abcdef" + Cmd('G', {1, 2}) + "z");
  EXPECT_EQ(lcd.Row(1), Blank(17) + "abc");
  EXPECT_EQ(lcd.Row(2), Padded("z"));
  Feed(lcd, Cmd('C') + Cmd('G', {20, 3}) + "pq");
  EXPECT_EQ(lcd.Row(3), Blank(19) + "p");
  EXPECT_EQ(lcd.Row(4), Padded("q"));
}

struct CursorCase {
  const char* name;
  std::string bytes;
  int column, row;
};
std::ostream& operator<<(std::ostream& os, const CursorCase& c) { return os << c.name; }

TEST(LcdDisplay, CursorCommands) {
  const CursorCase cases[] = {
      {"goto", Cmd('G', {7, 3}), 7, 3},
      {"goto last cell", Cmd('G', {20, 4}), 20, 4},
      {"goto column 0 is refused", Cmd('G', {5, 2}) + Cmd('G', {0, 1}), 5, 2},
      {"goto column 21 is refused", Cmd('G', {5, 2}) + Cmd('G', {21, 1}), 5, 2},
      {"goto row 5 is refused", Cmd('G', {5, 2}) + Cmd('G', {1, 5}), 5, 2},
      {"home", Cmd('G', {9, 4}) + Cmd('H'), 1, 1},
      {"left", Cmd('G', {9, 4}) + Cmd('L'), 8, 4},
      {"left from column 1", Cmd('G', {1, 3}) + Cmd('L'), 20, 2},
      {"left from the first cell", Cmd('L'), 20, 4},
      {"right", Cmd('M'), 2, 1},
      {"right from column 20", Cmd('G', {20, 1}) + Cmd('M'), 1, 2},
      {"clear", Cmd('G', {9, 4}) + "x" + Cmd('X'), 1, 1},
  };
  for (const CursorCase& c : cases) {
    LcdDisplay lcd;
    Feed(lcd, c.bytes);
    EXPECT_EQ(lcd.cursor_column(), c.column) << c;
    EXPECT_EQ(lcd.cursor_row(), c.row) << c;
    // The log keeps the raw bytes, those of refused commands included.
    EXPECT_EQ(lcd.log(), c.bytes) << c;
  }
}

TEST(LcdDisplay, ClearBlanksEveryRow) {
  LcdDisplay lcd;
  Feed(lcd, "one" + Cmd('G', {1, 4}) + "four" + Cmd('X'));
  EXPECT_EQ(lcd.Rows(), std::vector<std::string>(4, Blank()));
}

TEST(LcdDisplay, CursorModesAndBacklight) {
  LcdDisplay lcd;
  Feed(lcd, Cmd('J'));
  EXPECT_TRUE(lcd.underline_cursor());
  Feed(lcd, Cmd('S'));
  EXPECT_TRUE(lcd.block_cursor());
  Feed(lcd, Cmd('K'));
  EXPECT_FALSE(lcd.underline_cursor());
  EXPECT_TRUE(lcd.block_cursor());
  Feed(lcd, Cmd('T'));
  EXPECT_FALSE(lcd.block_cursor());

  Feed(lcd, Cmd('F'));
  EXPECT_FALSE(lcd.backlight());
  // Switching the backlight on takes a number of minutes as its argument.
  Feed(lcd, Cmd('B', {5}) + Cmd('P', {200}));
  EXPECT_TRUE(lcd.backlight());
  EXPECT_EQ(lcd.backlight_minutes(), 5);
  EXPECT_EQ(lcd.contrast(), 200);
  EXPECT_EQ(lcd.Rows(), std::vector<std::string>(4, Blank()));
}

TEST(LcdDisplay, DefinedGlyphsKeepTheirFiveLowBitsAndShowForTwoCodesEach) {
  LcdDisplay lcd;
  // The first argument is the glyph number, the next eight are its rows from top to bottom. Each
  // row keeps five bits, one per dot column: FF becomes 1F and E0 becomes 0.
  Feed(lcd, Cmd('N', {3, 0xFF, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0xE0, 0x1F}));
  EXPECT_EQ(lcd.glyph(3), (LcdDisplay::Glyph{0x1F, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x00, 0x1F}));
  EXPECT_EQ(lcd.glyph(2), LcdDisplay::Glyph{});
  // A later definition replaces the earlier one.
  Feed(lcd, Cmd('N', {3, 1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(lcd.glyph(3), (LcdDisplay::Glyph{1, 2, 3, 4, 5, 6, 7, 8}));
  // The codes stay on the display as sent; both name glyph 3.
  Feed(lcd, std::string("\x03\x0B", 2));
  EXPECT_EQ(lcd.CharAt(1, 1), 3);
  EXPECT_EQ(lcd.CharAt(2, 1), 11);
  // Codes 3 and 11 lie eight apart and share one glyph; a code that names no glyph gives -1.
  EXPECT_EQ(LcdDisplay::GlyphOf(3), 3);
  EXPECT_EQ(LcdDisplay::GlyphOf(11), 3);
  EXPECT_EQ(LcdDisplay::GlyphOf('A'), -1);
}

struct SkipCase {
  const char* name;
  std::string command;
};
std::ostream& operator<<(std::ostream& os, const SkipCase& c) { return os << c.name; }

// Whatever a command does, its argument bytes are not text, and the byte after its
// last argument is.
TEST(LcdDisplay, CommandsTakeTheirArgumentsAndNoMore) {
  const std::string z80(80, 'Z');
  // Each entry gives a command its full number of arguments. One argument too many would swallow
  // the prefix of the goto that follows. The last two entries show that FE counts as data while
  // arguments are still due.
  const SkipCase cases[] = {
      {"backlight on", Cmd('B', {'Z'})},
      {"contrast", Cmd('P', {'Z'})},
      {"define glyph", Cmd('N', {'Z', 'Z', 'Z', 'Z', 'Z', 'Z', 'Z', 'Z', 'Z'})},
      {"horizontal bar", Cmd('|', {'Z', 'Z', 'Z', 'Z'})},
      {"vertical bar", Cmd('=', {'Z', 'Z'})},
      {"large digit", Cmd('#', {'Z', 'Z'})},
      {"medium digit", Cmd('o', {'Z', 'Z', 'Z'})},
      {"output on", Cmd('V', {'Z'})},
      {"output off", Cmd('W', {'Z'})},
      {"start-up screen", "\xFE@" + z80},
      {"debounce", Cmd('U', {'Z'})},
      {"baud rate", Cmd('9', {'Z'})},
      {"the prefix as an argument", Cmd('P', {254})},
      {"goto with the prefix as arguments", Cmd('G', {254, 254})},
  };
  for (const SkipCase& c : cases) {
    LcdDisplay lcd;
    Feed(lcd, c.command + Cmd('G', {1, 1}) + "ok");
    EXPECT_EQ(lcd.Row(1), Padded("ok")) << c;
    for (int r = 2; r <= 4; r++) EXPECT_EQ(lcd.Row(r), Blank()) << c;
    EXPECT_EQ(lcd.unknown_commands(), 0u) << c;
  }
}

TEST(LcdDisplay, AnUnknownCommandEndsAtItsLetter) {
  LcdDisplay lcd;
  Feed(lcd, Cmd('z') + "ok" + Cmd('\x01') + "!");
  EXPECT_EQ(lcd.Row(1), Padded("ok!"));
  EXPECT_EQ(lcd.unknown_commands(), 2u);
  // Unknown commands count here too: two of two bytes each, and three characters of text.
  EXPECT_EQ(lcd.bytes_received(), 7u);
}

TEST(LcdDisplay, RevisionMovesOnlyWhenTheDisplayChanges) {
  LcdDisplay lcd;
  uint64_t r0 = lcd.revision();
  Feed(lcd, Cmd('V', {1}) + Cmd('G', {1}));  // an output, and half a goto
  EXPECT_EQ(lcd.revision(), r0);
  // This byte completes the goto. The revision rises even though the cursor was already in that
  // cell.
  Feed(lcd, std::string(1, '\x01'));
  EXPECT_GT(lcd.revision(), r0);
  uint64_t r1 = lcd.revision();
  Feed(lcd, "a");
  EXPECT_GT(lcd.revision(), r1);
}

// One character sent with the sender's speed and format, and the bytes the receiver makes of it.
// An empty list means that it sees no character.
struct WireCase {
  const char* name;
  uint8_t byte;
  uint32_t sender_baud;
  uint8_t lcr;
  uint32_t receiver_baud;
  std::vector<uint8_t> expected;
};
std::ostream& operator<<(std::ostream& os, const WireCase& c) { return os << c.name; }

TEST(LcdReceiver, AgreeingLinesPassEveryByte) {
  for (uint32_t baud : {1200u, 9600u, 19200u}) {
    // A second stop bit looks like an idle line to the receiver, so it must change nothing.
    for (uint8_t lcr : {k8N1, uint8_t{k8N1 | pc::Lcr::TwoStop}}) {
      for (int b = 0; b < 256; b++) {
        EXPECT_EQ(devices::ReceiveCharacter(static_cast<uint8_t>(b), {baud, lcr, 0}, baud),
                  std::vector<uint8_t>{static_cast<uint8_t>(b)})
            << b << " at " << baud << " lcr " << int{lcr};
      }
    }
  }
}

// Worked by hand from the two bit clocks: the receiver samples the middle of each of
// its own bit times after the falling edge of the start bit.
TEST(LcdReceiver, AMisclockedReceiverSamplesTheWrongBits) {
  // Bits travel lowest first. For FF at half speed the receiver takes the second half of the start
  // bit as bit 0 and gets FE. For 00 at twice the speed its samples fall 3, 5, 7 and 9 sent bits
  // after the edge; the line is high from 9 on, so three zeros and five ones give F8. 'C' is 43
  // hex with three ones, so its even parity bit is 1 and C3 is read.
  const WireCase cases[] = {
      // Twice as fast: each sent bit is read twice, the frame ends halfway.
      {"0xFF at half the speed", 0xFF, 9600, k8N1, 19200, {0xFE}},
      // ... and the second half of the frame starts another one.
      {"0x0F at half the speed", 0x0F, 9600, k8N1, 19200, {0xFE, 0x80}},
      // Half as fast: every other sent bit, then the idle line.
      {"0x00 at twice the speed", 0x00, 19200, k8N1, 9600, {0xF8}},
      // Sixteen times as fast: the line is low where the stop bits of fifteen frames
      // should be; the sixteenth starts half a bit before it goes high.
      {"0x00 at a sixteenth", 0x00, 1200, k8N1, 19200, {0xFF}},
      // Sixteen times as slow: the start bit is over before its middle is sampled.
      {"0xFE at sixteen times the speed", 0xFE, 19200, k8N1, 1200, {}},
      // Seven data bits and even parity: the parity bit is read as bit 7.
      {"7E1 with odd ones", 'C', 19200, k7E1, 19200, {'C' | 0x80}},
      {"7E1 with even ones", 'A', 19200, k7E1, 19200, {'A'}},
      {"a break", 'A', 19200, k8N1 | pc::Lcr::Break, 19200, {}},
      {"a line never programmed", 'A', 0, k8N1, 19200, {}},
  };
  for (const WireCase& c : cases) {
    EXPECT_EQ(devices::ReceiveCharacter(c.byte, {c.sender_baud, c.lcr, 0}, c.receiver_baud), c.expected) << c;
  }
}

TEST(LcdDisplay, AtAnotherSpeedTheTextComesOutGarbled) {
  LcdDisplay lcd;  // at 19200
  const std::string text = "Read Trouble Codes";
  for (unsigned char c : text) lcd.ReceiveFromPc(c, {9600, k8N1, kDtrRtsOut2});
  // Counts the characters the PC sent, however many bytes the receiver made of them.
  EXPECT_EQ(lcd.line_characters(), text.size());
  EXPECT_NE(lcd.log(), text);
  EXPECT_EQ(lcd.Row(1).find("Read"), std::string::npos);
  for (int r = 1; r <= 4; r++) EXPECT_EQ(lcd.Row(r).find("Codes"), std::string::npos);

  // The same sending to a display at 9600 comes out whole, so the speed alone spoiled the text
  // above.
  LcdDisplay slow(9600);
  for (unsigned char c : text) slow.ReceiveFromPc(c, {9600, k8N1, kDtrRtsOut2});
  EXPECT_EQ(slow.Row(1), Padded(text));
  EXPECT_EQ(slow.log(), text);
}

TEST(LcdDisplay, MakeLcdDeviceListensAtTheSpeedAsked) {
  EXPECT_EQ(devices::MakeLcdDevice()->baud(), 19200u);
  EXPECT_EQ(devices::MakeLcdDevice(2400)->baud(), 2400u);
}

}  // namespace
