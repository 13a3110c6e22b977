/*
 * Models the display from the wire inward. Each character the PC sends becomes the bytes the
 * display's own receiver would make of it, and these pass one by one through Take, which either
 * puts them on the screen at the cursor or gathers a command until its argument count is met and
 * Execute applies it. Text and commands share one cursor, and changes to what shows raise the
 * revision.
 */
#include "devices/lcd_display.h"

#include "pc/uart_registers.h"

namespace devices {

// The counts keep the stream in step: with one too few, the last argument would be printed as
// text. Execute indexes args_ by them, so N must keep its nine.
const std::vector<LcdCommand> kLcdCommands = {
    {'X', 0, "clear the display"},
    {'H', 0, "cursor home"},
    {'G', 2, "cursor to column, row"},
    {'L', 0, "cursor left"},
    {'M', 0, "cursor right"},
    {'J', 0, "underline cursor on"},
    {'K', 0, "underline cursor off"},
    {'S', 0, "block cursor on"},
    {'T', 0, "block cursor off"},
    {'C', 0, "auto line wrap on"},
    {'D', 0, "auto line wrap off"},
    {'Q', 0, "auto scroll on"},
    {'R', 0, "auto scroll off"},
    {'N', 9, "define glyph: code, 8 rows"},
    {'B', 1, "backlight on for minutes (0: for good)"},
    {'F', 0, "backlight off"},
    {'P', 1, "contrast"},
    {'h', 0, "load horizontal bar glyphs"},
    {'v', 0, "load narrow vertical bar glyphs"},
    {'s', 0, "load wide vertical bar glyphs"},
    {'|', 4, "horizontal bar: column, row, direction, length"},
    {'=', 2, "vertical bar: column, length"},
    {'m', 0, "load medium digit glyphs"},
    {'o', 3, "medium digit: row, column, digit"},
    {'n', 0, "load large digit glyphs"},
    {'#', 2, "large digit: column, digit"},
    {'V', 1, "general purpose output on"},
    {'W', 1, "general purpose output off"},
    {'@', 80, "start-up screen: 80 characters"},
    {'A', 0, "keypad: send keys as pressed"},
    {'O', 0, "keypad: keep keys until polled"},
    {'&', 0, "keypad: poll"},
    {'E', 0, "keypad: clear buffer"},
    {'U', 1, "keypad: debounce time"},
    {'~', 1, "keypad: auto repeat mode"},
    {'`', 0, "keypad: auto repeat off"},
    {'3', 1, "I2C address"},
    {'4', 2, "serial number"},
    {'5', 0, "read serial number"},
    {'6', 0, "read version"},
    {'7', 0, "read module type"},
    {'9', 1, "baud rate"},
    {145, 1, "contrast, saved"},
    {152, 1, "brightness, saved"},
    {153, 1, "brightness"},
    {160, 1, "protocol"},
    {193, 1, "load glyph bank"},
    {194, 10, "save glyph: bank, code, 8 rows"},
};

int LcdCommandArguments(uint8_t letter) {
  for (const LcdCommand& c : kLcdCommands) {
    if (c.letter == letter) return c.arguments;
  }
  return -1;
}

const LcdDisplay::Glyph LcdDisplay::kArrowLeft = {2, 6, 14, 30, 14, 6, 2, 0};
const LcdDisplay::Glyph LcdDisplay::kArrowRight = {8, 12, 14, 15, 14, 12, 8, 0};

LcdDisplay::Shape LcdDisplay::ShapeOf(const Glyph& glyph) {
  auto same = [&glyph](const Glyph& shape) {
    for (int i = 0; i < 8; i++) {
      if ((glyph[i] & 0x1F) != shape[i]) return false;
    }
    return true;
  };
  if (same(kArrowLeft)) return Shape::kArrowLeft;
  if (same(kArrowRight)) return Shape::kArrowRight;
  return Shape::kOther;
}

namespace {

// The levels of one character on the wire, a bit a slot, as the PC's UART sends it.
std::vector<int> Waveform(uint8_t byte, uint8_t lcr) {
  const int data_bits = 5 + (lcr & pc::Lcr::WordLengthMask);
  std::vector<int> bits{0};
  int ones = 0;
  for (int i = 0; i < data_bits; i++) {
    int bit = (byte >> i) & 1;
    ones += bit;
    bits.push_back(bit);
  }
  // Even parity makes the number of ones even: 0x07 has three, so its parity bit is 1. Stick
  // parity ignores the data and sends a fixed level.
  if (lcr & pc::Lcr::Parity) {
    if (lcr & pc::Lcr::StickParity)
      bits.push_back((lcr & pc::Lcr::EvenParity) ? 0 : 1);
    else
      bits.push_back((lcr & pc::Lcr::EvenParity) ? (ones & 1) : !(ones & 1));
  }
  bits.push_back(1);
  if (lcr & pc::Lcr::TwoStop) bits.push_back(1);
  if (lcr & pc::Lcr::Break) bits.assign(bits.size(), 0);
  return bits;
}

}  // namespace

std::vector<uint8_t> ReceiveCharacter(uint8_t byte, const pc::LineSettings& sender, uint32_t receiver_baud) {
  namespace Lcr = pc::Lcr;
  // Stop bits are left out of the comparison: a second one is only more idle line to the receiver.
  const bool eight_n = (sender.lcr & (Lcr::WordLengthMask | Lcr::Parity | Lcr::Break)) == Lcr::Data8;
  if (sender.baud == receiver_baud && eight_n) return {byte};
  // A zero receiver rate would make level() divide by zero; a zero sender rate would leave t
  // standing still in the loop below.
  if (sender.baud == 0 || receiver_baud == 0) return {};

  // Time in units of 1 / (2 * sender * receiver) s: a sent bit lasts 2 * receiver of
  // them, a received bit 2 * sender, half a received bit exactly sender.
  const int64_t sent_bit = 2 * int64_t{receiver_baud};
  const int64_t bit = 2 * int64_t{sender.baud};
  const int64_t half = sender.baud;
  const std::vector<int> wave = Waveform(byte, sender.lcr);
  const int64_t slots = static_cast<int64_t>(wave.size());
  auto level = [&](int64_t t) {
    int64_t k = t / sent_bit;
    return k < slots ? wave[k] : 1;  // the line idles high after the character
  };

  // A zero byte sent 8N1 at 9600 and read at 19200: each sent bit spans two samples, so the first
  // frame finds the line still low at its stop bit and is dropped. The hunt goes on inside that
  // low stretch, the second frame takes the sender's stop bit both as its bit 7 and as its own
  // stop bit, and the result is the single byte 0x80.
  std::vector<uint8_t> got;
  int64_t t = 0;
  for (;;) {
    // Hunt for the line low: a start bit, true or not.
    if (level(t) != 0) {
      int64_t k = t / sent_bit + 1;
      while (k < slots && wave[k] != 0) k++;
      if (k >= slots) break;
      t = k * sent_bit;
    }
    const int64_t start = t;
    if (level(start + half) != 0) {  // a glitch, not a start bit
      t = start + half;
      continue;
    }
    uint8_t value = 0;
    for (int i = 0; i < 8; i++) value |= static_cast<uint8_t>(level(start + half + (i + 1) * bit) << i);
    const int64_t stop = start + half + 9 * bit;
    if (level(stop) == 1) got.push_back(value);  // without its stop bit the frame is dropped
    // Resuming at the middle of the stop bit, not its end, leaves room to find a start bit that
    // comes early.
    t = stop;
  }
  return got;
}

void LcdDisplay::ReceiveFromPc(uint8_t byte, const pc::LineSettings& line) {
  line_characters_++;
  for (uint8_t received : ReceiveCharacter(byte, line, baud_)) Take(received);
}

void LcdDisplay::Reset() {
  Clear();
  glyphs_ = {};
  underline_ = block_ = false;
  wrap_ = true;
  scroll_ = false;
  backlight_ = true;
  contrast_ = 128;
}

void LcdDisplay::Clear() {
  for (auto& row : chars_) row.fill(' ');
  column_ = row_ = 1;
}

void LcdDisplay::Take(uint8_t byte) {
  log_.push_back(static_cast<char>(byte));
  if (!in_command_) {
    if (byte == 254) {
      in_command_ = true;
      letter_ = -1;
      args_.clear();
      return;
    }
    Put(byte);
    return;
  }
  if (letter_ < 0) {
    letter_ = byte;
    expected_ = LcdCommandArguments(byte);
    if (expected_ < 0) {
      unknown_commands_++;
      in_command_ = false;
      return;
    }
  } else {
    args_.push_back(byte);
  }
  // Checked after the letter too, when args_ is still empty: a command without arguments runs at
  // once, N on its ninth argument byte. A 254 among the arguments is plain data.
  if (static_cast<int>(args_.size()) == expected_) {
    in_command_ = false;
    Execute();
  }
}

void LcdDisplay::Execute() {
  switch (letter_) {
    case 'X': Clear(); break;
    case 'H': column_ = row_ = 1; break;
    case 'G':
      if (args_[0] >= 1 && args_[0] <= kColumns && args_[1] >= 1 && args_[1] <= kRows) {
        column_ = args_[0];
        row_ = args_[1];
      }
      break;
    case 'L':
      // Goes back over row ends whether wrap is on or not: from column 1 of row 1 to column 20 of
      // row 4. From 21, past the end, it returns to 20.
      if (--column_ < 1) {
        column_ = kColumns;
        if (--row_ < 1) row_ = kRows;
      }
      break;
    case 'M': Advance(); break;
    case 'J': underline_ = true; break;
    case 'K': underline_ = false; break;
    case 'S': block_ = true; break;
    case 'T': block_ = false; break;
    case 'C': wrap_ = true; break;
    case 'D': wrap_ = false; break;
    case 'Q': scroll_ = true; break;
    case 'R': scroll_ = false; break;
    case 'N':
      for (int i = 0; i < 8; i++) glyphs_[args_[0] & 7][i] = args_[1 + i] & 0x1F;
      break;
    case 'B':
      backlight_ = true;
      backlight_minutes_ = args_[0];
      break;
    case 'F': backlight_ = false; break;
    case 'P': contrast_ = args_[0]; break;
    default: return;  // nothing that shows
  }
  // Also reached when a command altered nothing, such as a refused G, so a new revision means only
  // a possible change.
  Changed();
}

void LcdDisplay::Put(uint8_t c) {
  if (column_ > kColumns) return;  // wrap off: past the end of the row
  chars_[row_ - 1][column_ - 1] = c;
  Advance();
  Changed();
}

void LcdDisplay::Advance() {
  if (column_ > kColumns) return;
  // With wrap off the column rests at 21, where Put drops characters. Turning wrap on there does
  // not free it: the early return above holds until X, H, G or L moves the cursor.
  if (++column_ <= kColumns || !wrap_) return;
  column_ = 1;
  if (++row_ <= kRows) return;
  if (scroll_) {
    // Top down, so each row is read before it is overwritten.
    for (int row = 0; row + 1 < kRows; row++) chars_[row] = chars_[row + 1];
    chars_[kRows - 1].fill(' ');
    row_ = kRows;
  } else {
    row_ = 1;
  }
}

// The row must be 1 to 4. The result holds raw character codes, not readable text: a glyph code
// stays a byte below 16.
std::string LcdDisplay::Row(int row) const {
  const auto& cells = chars_[row - 1];
  return std::string(cells.begin(), cells.end());
}

std::vector<std::string> LcdDisplay::Rows() const {
  std::vector<std::string> rows;
  for (int row = 1; row <= kRows; row++) rows.push_back(Row(row));
  return rows;
}

std::unique_ptr<LcdDisplay> MakeLcdDevice(uint32_t baud) { return std::make_unique<LcdDisplay>(baud); }

}  // namespace devices
