// The real terminal: the console's lines as ordinary output until the program takes
// the screen, then the 80x25 screen (and any panels) on the terminal's alternate
// screen, keys to the BIOS keyboard buffer, and at the end the ordinary screen again,
// where the start-up lines still stand.
//
// Attach() hooks it into a PosixHost: the console's lines and error text go through
// it, it is watched for keys and brought up to date before every wait, and from then
// on the terminal gives its keys to the program (no echo, no line editing) whatever
// shows, line output included. Restore() on every way out, after the program's exit
// procedures and once the devices are unplugged; it is idempotent, and the destructor
// calls it too. The terminal must outlive the host's last wait.
#pragma once

#include <termios.h>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/posix_host.h"
#include "host/terminal/cell_renderer.h"
#include "host/terminal/key_decode.h"

namespace pc {
class Machine;
}

namespace host {

class CursesScreen;

class Terminal : public HostInput, public ConsoleStreams {
 public:
  explicit Terminal(pc::Machine& machine, FILE* out = stdout, FILE* in = stdin, const char* term = nullptr);
  ~Terminal() override;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Standard input and output are both terminals, of a type that can show a screen.
  static bool Available();

  void Attach(PosixHost& host);

  // Line output until the screen shows; then the console's lines are in video memory
  // only. Error text waits while the screen shows, so that it lands on the ordinary
  // screen instead of vanishing with the alternate one.
  uint16_t WriteConsole(std::string_view bytes) override;
  uint16_t WriteError(std::string_view bytes) override;
  // What was typed and not read yet, and the start of a key sequence, thrown away.
  void FlushInput() override;

  // Keys come from the terminal once it is attached to a run, or while the screen
  // shows; none reach the program while a notice hides the screen.
  int fd() const override;
  bool WantsRead() const override { return (keyboard_taken_ || curses_ != nullptr) && !input_closed_; }
  void Readable() override;
  // Shows the screen once the program has taken it (or a panel has something to show)
  // and brings it up to date.
  void Service();
  void Restore();

  // Shown below the screen when the terminal has the rows, else to its right. While
  // the program has not taken the screen a panel is what it works with: the panel
  // shows in any terminal that holds it, with as much of the screen as fits.
  void AddPanel(Panel* panel) { panels_.push_back(panel); }
  bool showing_screen() const { return curses_ != nullptr; }
  bool showing_notice() const { return !notice_.empty(); }

 private:
  // Where things go in a terminal of a given size; `fits` false: only the notice.
  struct Layout {
    bool fits = false;
    int screen_rows = 0, screen_columns = 0, first_row = 0;
    struct Place {
      int top = -1, left = -1;  // -1: not shown
    };
    std::vector<Place> panels;
    std::string needs;  // what the terminal must hold, as "80x25"
  };
  Layout LayoutFor(int rows, int columns) const;
  bool PanelsOnly() const;
  void TakeKeyboard();
  void ReadKeys();
  void Redraw();

  pc::Machine& m_;
  FILE* out_;
  FILE* in_;
  const char* term_;
  PosixHost* host_ = nullptr;
  std::unique_ptr<CursesScreen> curses_;
  ScreenRenderer renderer_;
  std::vector<Panel*> panels_;
  KeyDecoder keys_;
  std::string notice_;  // the too-small notice on show, or empty
  std::string held_errors_;
  termios saved_modes_{};
  bool keyboard_taken_ = false;
  int keyboard_guard_ = -1;  // the crash handler's way back to the modes found
  bool input_closed_ = false;
  int shown_rows_ = 0, shown_columns_ = 0, shown_first_row_ = 0, shown_screen_rows_ = 0;
  bool full_ = true;
  bool failed_ = false;
  bool restored_ = false;
};

}  // namespace host
