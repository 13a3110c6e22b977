// The text console: a current window on the 80x25 screen, the cursor relative to it,
// the current attribute, characters written at the cursor straight into video memory,
// and the keyboard. Until the program first takes the screen, what it writes is also
// ordinary line output on the host.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/str255.h"

namespace pc {

class Host;
class Video;

// What the console sees of the machine besides the screen: the host's line output, an
// error that ends the program, and the keyboard, which a waiting read polls.
class ConsoleBoard {
 public:
  virtual ~ConsoleBoard() = default;
  virtual Host& host() = 0;
  [[noreturn]] virtual void RunError(int code) = 0;
  virtual bool KeyWaiting() = 0;
  virtual uint16_t TakeKey() = 0;
  // A read that found no key: the call only looked, and the machine moves on.
  virtual void IdlePoll() = 0;
  virtual void Step() = 0;
};

class Console {
 public:
  Console(ConsoleBoard& board, Video& video) : board_(board), video_(video) {}

  void Write(const Str255& text);
  void WriteChar(uint8_t c);
  void NewLine();
  // Write and NewLine, in one write of the host.
  void WriteLine(const Str255& text);

  // Key reading as the run-time library does it: an extended key is read as 0, and
  // the next read gives its scan code.
  uint8_t ReadKey();
  bool ExtendedPending() const { return pending_scan_ != 0; }
  // The second half of an extended key not read yet is forgotten with the keys typed.
  void ForgetPendingKey() { pending_scan_ = 0; }

  // Window corners, 0-based inclusive, as the run-time library keeps them.
  int left() const { return left_; }
  int top() const { return top_; }
  int right() const { return right_; }
  int bottom() const { return bottom_; }
  uint8_t attr() const { return attr_; }
  void set_attr(uint8_t a) { attr_ = a; }

  // A new window by its 1-based screen corners, the cursor at its top-left; a window
  // that leaves the screen, or whose first corner lies beyond the second, is ignored.
  void SetWindow(int x1, int y1, int x2, int y2);
  // The cursor relative to the window, 1-based; a place outside the window is ignored.
  void GotoXY(int x, int y);
  int WhereX() const;
  int WhereY() const;
  // Blanks in the current attribute over the window; the cursor to its top-left.
  void ClrScr();

  // The program has drawn on the screen itself: the terminal shows the screen now.
  bool screen_taken() const { return screen_taken_; }
  void TakeScreen() { screen_taken_ = true; }

 private:
  void PutChars(const Str255& text);
  void NextLine();
  void Scroll();
  void Emit(std::string_view bytes);

  ConsoleBoard& board_;
  Video& video_;
  int left_ = 0, top_ = 0, right_ = 79, bottom_ = 24;
  uint8_t attr_ = 0x07;
  uint8_t pending_scan_ = 0;
  bool screen_taken_ = false;
};

}  // namespace pc
