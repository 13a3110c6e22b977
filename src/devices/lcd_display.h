// The 4x20 character display on a COM line, with its own receiver clock, its command
// interpreter and its eight user-defined 5x8 glyphs.
//
// Bytes are characters at the cursor, except 254, which starts a command: a letter
// and a fixed number of argument bytes (kLcdCommands). A letter the display does not
// know ends the command there. The commands that change what is shown are modelled;
// the others (bar graphs, big digits, outputs, keypad, module settings) are taken with
// their arguments and change nothing, so the stream stays in step.
//
// Power-on state: blank, cursor at column 1 of row 1, no cursor shown, auto line wrap
// on (column 20 continues at column 1 of the next row, row 4 at row 1), auto scroll
// off, backlight on, contrast 128, all glyphs empty. With wrap off, characters past
// column 20 are lost until the cursor is placed again. A cursor position outside the
// 20x4 area is refused and the cursor stays. Codes 8 to 15 show glyphs 0 to 7 again,
// as the controller's character generator does.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pc/serial_device.h"

namespace devices {

struct LcdCommand {
  uint8_t letter;
  uint8_t arguments;
  const char* what;
};
// The display's command set, by letter.
extern const std::vector<LcdCommand> kLcdCommands;
// Argument bytes of a command letter; -1 for one the display does not know.
int LcdCommandArguments(uint8_t letter);

// What a receiver clocked at `receiver_baud`, 8 data bits, no parity, takes from one
// character sent as `sender` says: the byte itself when the two agree; otherwise
// whatever its samples of the sender's waveform make of it, often nothing (a false
// start or a missing stop bit drops the frame), sometimes more than one byte.
std::vector<uint8_t> ReceiveCharacter(uint8_t byte, const pc::LineSettings& sender, uint32_t receiver_baud);

class LcdDisplay : public pc::SerialDevice {
 public:
  static constexpr int kColumns = 20;
  static constexpr int kRows = 4;
  static constexpr uint32_t kDefaultBaud = 19200;  // as the display ships
  using Glyph = std::array<uint8_t, 8>;            // rows top to bottom, bit 4 leftmost

  explicit LcdDisplay(uint32_t baud = kDefaultBaud) : baud_(baud) { Reset(); }

  void ReceiveFromPc(uint8_t byte, const pc::LineSettings& line) override;
  // A byte as the display's receiver took it.
  void Take(uint8_t byte);

  // Row 1 to 4: its 20 character codes.
  std::string Row(int row) const;
  std::vector<std::string> Rows() const;
  uint8_t CharAt(int column, int row) const { return chars_[row - 1][column - 1]; }
  // 1-based; the column is 21 when wrap is off and the last column was written.
  int cursor_column() const { return column_; }
  int cursor_row() const { return row_; }
  bool underline_cursor() const { return underline_; }
  bool block_cursor() const { return block_; }
  const Glyph& glyph(int code) const { return glyphs_[code & 7]; }
  // The glyph a character code shows, or -1 for a code of the character ROM.
  static int GlyphOf(uint8_t code) { return code < 16 ? code & 7 : -1; }
  // Shapes that a viewer can show as one sign: the arrowheads menus load as their
  // marks. Only a row's five low bits are pixels.
  enum class Shape { kOther, kArrowLeft, kArrowRight };
  static Shape ShapeOf(const Glyph& glyph);
  static const Glyph kArrowLeft;
  static const Glyph kArrowRight;
  bool backlight() const { return backlight_; }
  uint8_t backlight_minutes() const { return backlight_minutes_; }
  uint8_t contrast() const { return contrast_; }
  bool auto_wrap() const { return wrap_; }
  bool auto_scroll() const { return scroll_; }
  uint32_t baud() const { return baud_; }

  // Characters that arrived on the line, whatever the receiver made of them.
  uint64_t line_characters() const { return line_characters_; }
  // The bytes the receiver took, in order, and how many.
  const std::string& log() const { return log_; }
  uint64_t bytes_received() const { return log_.size(); }
  uint64_t unknown_commands() const { return unknown_commands_; }
  // Changes whenever anything that shows on the display changes.
  uint64_t revision() const { return revision_; }

 private:
  void Reset();
  void Execute();
  void Put(uint8_t c);
  void Advance();
  void Clear();
  void Changed() { revision_++; }

  uint32_t baud_;
  std::array<std::array<uint8_t, kColumns>, kRows> chars_{};
  std::array<Glyph, 8> glyphs_{};
  int column_ = 1, row_ = 1;
  bool underline_ = false, block_ = false;
  bool wrap_ = true, scroll_ = false;
  bool backlight_ = true;
  uint8_t backlight_minutes_ = 0;
  uint8_t contrast_ = 128;

  // The command being received: after 254, its letter, then its arguments.
  bool in_command_ = false;
  int letter_ = -1;
  int expected_ = 0;
  std::vector<uint8_t> args_;

  uint64_t line_characters_ = 0;
  std::string log_;
  uint64_t unknown_commands_ = 0;
  uint64_t revision_ = 0;
};

// The display for a COM line (QUIVELAN_COMn=lcd), listening at `baud`.
std::unique_ptr<LcdDisplay> MakeLcdDevice(uint32_t baud = LcdDisplay::kDefaultBaud);

}  // namespace devices
