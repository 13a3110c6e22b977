// The real terminal: the console's lines as ordinary output until the program takes
// the screen, then the 80x25 screen (and any panels) on the terminal's alternate
// screen, keys to the BIOS keyboard buffer, and at the end the ordinary screen again,
// where the start-up lines still stand.
//
// Hooking it into a host (see TerminalHost for one that does all of this):
//   - WriteConsole and WriteError of the host go through the terminal's;
//   - Service() from the host's Service(), and before each sleep;
//   - while fd() is not -1, the sleep watches it, and Readable() when it is readable;
//     ask fd() again before every sleep (it is -1 until the screen shows);
//   - SIGWINCH need only interrupt the sleep; a size change is seen at Service();
//   - Restore() on every way out, after the program's exit procedures: normal end,
//     run-time error, signal. It is idempotent; the destructor calls it too.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/cell_renderer.h"

namespace pc {
class Machine;
}

namespace host {

class CursesScreen;

// Console bytes (code page 437) for a terminal: UTF-8, and the controls that the DOS
// console acts on (bell, backspace, tab, line feed, carriage return) as controls; every
// other control code as its glyph, so that no escape sequence can come from the data.
std::string LineOutputText(std::string_view bytes);

class Terminal {
 public:
  explicit Terminal(pc::Machine& machine, FILE* out = stdout, FILE* in = stdin, const char* term = nullptr);
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Standard input and output are both terminals, of a type that can show a screen.
  static bool Available();

  uint16_t WriteConsole(std::string_view bytes);
  // While the screen shows, error text waits for Restore, so that it lands on the
  // ordinary screen instead of vanishing with the alternate one.
  uint16_t WriteError(std::string_view bytes);

  int fd() const;
  void Readable();
  void Service();
  void Restore();

  // Shown below the screen when the terminal has the rows, else to its right.
  void AddPanel(Panel* panel) { panels_.push_back(panel); }
  bool showing_screen() const { return curses_ != nullptr; }

 private:
  void TakeKeys();
  void Redraw();

  pc::Machine& m_;
  FILE* out_;
  FILE* in_;
  const char* term_;
  std::unique_ptr<CursesScreen> curses_;
  ScreenRenderer renderer_;
  std::vector<Panel*> panels_;
  std::string notice_;  // the too-small notice on show, or empty
  std::string held_errors_;
  bool full_ = true;
  bool failed_ = false;
  bool restored_ = false;
};

}  // namespace host
