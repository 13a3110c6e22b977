/*
 * Drives the display operations through an emulated serial port and checks what reaches the
 * display model: the raw bytes, the cursor states, the glyphs and the rows of text. The fixture
 * plugs in the devices and opens COM2 before each test. A test then sends, lets machine time pass
 * with Drain so that the last bytes arrive, and only then looks. A recorder on COM1 shows whether
 * anything went to the wrong port.
 */
#include "lcd/lcd.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/settings.h"
#include "devices/lcd_display.h"
#include "host/terminal/lcd_panel.h"
#include "serial/serial.h"
#include "support/machine_fixture.h"

namespace {

using testing_support::MachineTest;
using testing_support::RecordingPeer;

// The display on COM2 at its own speed, as the program opens it with no options.
class LcdTest : public MachineTest {
 protected:
  LcdTest() {
    LcdPort = 1;
    machine_.uart(0).Plug(&com1_);
    machine_.uart(1).Plug(&lcd_);
    SerialOpen(1, kBaud19200, kParityNone, kDataBits8, kStopBits1, kFlowNone);
  }
  // Closes the port while the display and the recorder, destroyed after this body, still exist.
  ~LcdTest() override { SerialClose(1); }
  // At 19200 baud and 10 bits a character, 20 ms is time for about 38 characters.
  void Drain() { machine_.RunUntil(machine_.Now() + pc::Milliseconds(20)); }

  devices::LcdDisplay lcd_;
  RecordingPeer com1_;
};

struct BytesCase {
  const char* name;
  std::function<void()> send;
  std::string bytes;
};
std::ostream& operator<<(std::ostream& os, const BytesCase& c) { return os << c.name; }

TEST_F(LcdTest, EachOperationSendsItsCommandBytes) {
  const BytesCase cases[] = {
      {"clear", [] { LcdClear(); }, "\xFEX"},
      {"goto 1,1", [] { LcdGotoXY(1, 1); }, "\xFEG\x01\x01"},
      {"goto 20,4", [] { LcdGotoXY(20, 4); }, "\xFEG\x14\x04"},
      {"underline on", [] { LcdUnderlineCursor(true); }, "\xFEJ"},
      {"underline off", [] { LcdUnderlineCursor(false); }, "\xFEK"},
      {"block on", [] { LcdBlockCursor(true); }, "\xFES"},
      {"block off", [] { LcdBlockCursor(false); }, "\xFET"},
      {"glyphs", [] { LcdDefineGlyphs(); },
       std::string("\xFEN\x00\x02\x06\x0E\x1E\x0E\x06\x02\x00"
                   "\xFEN\x01\x08\x0C\x0E\x0F\x0E\x0C\x08\x00",
                   22)},
      {"empty text", [] { LcdWrite(LcdPort, ""); }, ""},
      {"text", [] { LcdWrite(LcdPort, "Quit"); }, "Quit"},
  };
  for (const BytesCase& c : cases) {
    size_t before = lcd_.log().size();
    c.send();
    Drain();
    EXPECT_EQ(lcd_.log().substr(before), c.bytes) << c;
    // Every character that came over the line was also logged, so none was lost to a wrong speed.
    EXPECT_EQ(lcd_.line_characters(), lcd_.log().size()) << c;
  }
  EXPECT_EQ(com1_.received, "");
}

TEST_F(LcdTest, WriteGoesToThePortItIsGiven) {
  SerialOpen(0, kBaud9600, kParityNone, kDataBits8, kStopBits1, kFlowNone);
  LcdWrite(0, "ATZ\r");
  Drain();
  SerialClose(0);
  EXPECT_EQ(com1_.received, "ATZ\r");
  EXPECT_EQ(lcd_.log(), "");
}

TEST_F(LcdTest, TheStartUpSequenceLeavesNoCursorAndTheTwoArrows) {
  // Both cursors are turned on first; otherwise the checks below would pass on a display that
  // merely starts without them.
  LcdUnderlineCursor(true);
  LcdBlockCursor(true);
  Drain();
  ASSERT_TRUE(lcd_.underline_cursor() && lcd_.block_cursor());

  LcdBlockCursor(false);
  LcdUnderlineCursor(false);
  LcdDefineGlyphs();
  Drain();
  EXPECT_FALSE(lcd_.underline_cursor());
  EXPECT_FALSE(lcd_.block_cursor());
  // The set bits draw the arrow: 2, 6, 14, 30 is 00010, 00110, 01110, 11110, growing to the left.
  EXPECT_EQ(lcd_.glyph(GlyphLeft), (devices::LcdDisplay::Glyph{2, 6, 14, 30, 14, 6, 2, 0}));
  EXPECT_EQ(lcd_.glyph(GlyphRight), (devices::LcdDisplay::Glyph{8, 12, 14, 15, 14, 12, 8, 0}));
}

TEST_F(LcdTest, TextWithTheGlyphCodesShowsTheTrianglesThere) {
  LcdDefineGlyphs();
  LcdClear();
  LcdGotoXY(3, 4);
  Str255 text = Str255::Char(GlyphLeft) + " Yes " + Str255::Char(GlyphRight);
  LcdWrite(LcdPort, text);
  LcdGotoXY(1, 2);
  LcdWrite(LcdPort, Str255::Char(GlyphRight) + "Read Trouble Codes");
  Drain();
  // Column 3 leaves two blanks, then come the glyph, five characters and the other glyph: 9 in
  // all, counted explicitly because the left glyph's code is 0.
  EXPECT_EQ(lcd_.Row(4), std::string("  \x00 Yes \x01", 9) + std::string(11, ' '));
  const std::vector<std::string> panel = host::LcdPanelText(lcd_);
  EXPECT_EQ(panel[2], "│▶Read Trouble Codes │");
  EXPECT_EQ(panel[4], "│  ◀ Yes ▶           │");
}

TEST_F(LcdTest, AtAnotherSpeedTheDisplayShowsGarbage) {
  SerialClose(1);
  SerialOpen(1, kBaud9600, kParityNone, kDataBits8, kStopBits1, kFlowNone);  // 9600, as with /LCDBAUD=9600
  LcdClear();
  LcdGotoXY(1, 2);
  LcdWrite(LcdPort, "Read Trouble Codes");
  Drain();
  // The clear, the move and the text all arrive as characters, but not as readable ones.
  EXPECT_EQ(lcd_.line_characters(), 2u + 4u + 18u);
  for (int r = 1; r <= 4; r++) EXPECT_EQ(lcd_.Row(r).find("Trouble"), std::string::npos) << r;
}

}  // namespace
