#include "pc/console.h"

#include <cstring>

#include "pc/host.h"
#include "pc/video.h"

namespace pc {

void Console::Emit(std::string_view bytes) {
  if (screen_taken_) return;
  if (uint16_t error = board_.host().WriteConsole(bytes)) board_.RunError(error);
}

void Console::Write(const Str255& text) {
  PutChars(text);
  Emit(std::string_view(reinterpret_cast<const char*>(text.Data()), text.Length()));
}

void Console::WriteLine(const Str255& text) {
  PutChars(text);
  NextLine();
  // One write of the host for the line and its end.
  std::string line(reinterpret_cast<const char*>(text.Data()), text.Length());
  line += '\n';
  Emit(line);
}

void Console::NewLine() {
  NextLine();
  Emit("\n");
}

void Console::NextLine() {
  Video& v = video_;
  v.SetCursorPosition(left_, v.cursor_row());
  if (v.cursor_row() >= bottom_) {
    Scroll();
  } else {
    v.SetCursorPosition(left_, v.cursor_row() + 1);
  }
}

// Each character at the cursor, the cursor read and set once.
void Console::PutChars(const Str255& text) {
  Video& v = video_;
  int x = v.cursor_column(), y = v.cursor_row();
  uint8_t* t = v.text();
  for (int i = 1; i <= text.Length(); i++) {
    uint8_t* cell = t + (y * 80 + x) * 2;
    cell[0] = text[i];
    cell[1] = attr_;
    if (++x > right_) {
      x = left_;
      if (++y > bottom_) {
        Scroll();
        y = bottom_;
      }
    }
  }
  v.SetCursorPosition(x, y);
}

void Console::WriteChar(uint8_t c) { PutChars(Str255::Char(c)); }

void Console::Scroll() {
  uint8_t* t = video_.text();
  // A whole report's lines scroll the window once each: the rows move as one block when
  // the window is as wide as the screen, a row at a time when it is not.
  const size_t row_bytes = static_cast<size_t>(right_ - left_ + 1) * 2;
  if (row_bytes == 160) {
    std::memmove(t + top_ * 160, t + (top_ + 1) * 160, static_cast<size_t>(bottom_ - top_) * 160);
  } else {
    for (int y = top_; y < bottom_; y++)
      std::memcpy(t + (y * 80 + left_) * 2, t + ((y + 1) * 80 + left_) * 2, row_bytes);
  }
  for (int x = left_; x <= right_; x++) {
    t[(bottom_ * 80 + x) * 2] = ' ';
    t[(bottom_ * 80 + x) * 2 + 1] = attr_;
  }
}

void Console::SetWindow(int x1, int y1, int x2, int y2) {
  if (x1 < 1 || y1 < 1 || x2 > 80 || y2 > 25 || x1 > x2 || y1 > y2) return;
  left_ = x1 - 1;
  top_ = y1 - 1;
  right_ = x2 - 1;
  bottom_ = y2 - 1;
  video_.SetCursorPosition(left_, top_);
}

void Console::GotoXY(int x, int y) {
  // The limits are the window's size: with left_ 9 and right_ 19, x may be 1 to 11.
  if (x < 1 || y < 1 || x > right_ - left_ + 1 || y > bottom_ - top_ + 1) return;
  video_.SetCursorPosition(left_ + x - 1, top_ + y - 1);
}

int Console::WhereX() const { return video_.cursor_column() - left_ + 1; }
int Console::WhereY() const { return video_.cursor_row() - top_ + 1; }

void Console::ClrScr() {
  uint8_t* t = video_.text();
  for (int y = top_; y <= bottom_; y++) {
    for (int x = left_; x <= right_; x++) {
      t[(y * 80 + x) * 2] = ' ';
      t[(y * 80 + x) * 2 + 1] = attr_;
    }
  }
  video_.SetCursorPosition(left_, top_);
}

uint8_t Console::ReadKey() {
  if (pending_scan_) {
    uint8_t scan = pending_scan_;
    pending_scan_ = 0;
    return scan;
  }
  while (!board_.KeyWaiting()) {
    board_.IdlePoll();
    board_.Step();
  }
  uint16_t key = board_.TakeKey();
  uint8_t c = static_cast<uint8_t>(key);
  // A key word of 4BE0h gives 0 now and 4Bh at the next read; 00E0h has no scan code and is
  // returned as the character E0h.
  if (c == 0 || (c == 0xE0 && (key >> 8) != 0)) {
    // Extended keys; the cursor block's E0 prefix reads as the keypad's keys.
    pending_scan_ = static_cast<uint8_t>(key >> 8);
    return 0;
  }
  return c;
}

}  // namespace pc
