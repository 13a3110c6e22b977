// The real terminal: the console's lines as ordinary output until the program takes
// the screen, then the 80x25 screen (and any panels) on the terminal's alternate
// screen, keys to the BIOS keyboard buffer, and at the end the ordinary screen again,
// where the start-up lines still stand.
//
// Attach() hooks it into a PosixHost: the console's lines and error text go through
// it, it is watched for keys and brought up to date before every wait. Restore() on
// every way out, after the program's exit procedures and once the devices are
// unplugged; it is idempotent, and the destructor calls it too. The terminal must
// outlive the host's last wait.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/posix_host.h"
#include "host/terminal/cell_renderer.h"

namespace pc {
class Machine;
}

namespace host {

class CursesScreen;

// Console bytes (code page 437) for a terminal: UTF-8, and the controls that the DOS
// console acts on (bell, backspace, tab, line feed, carriage return) as controls; every
// other control code as its glyph, so that no escape sequence can come from the data.
std::string LineOutputText(std::string_view bytes);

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

  // Keys come from the terminal only while the screen shows.
  int fd() const override;
  bool WantsRead() const override { return curses_ != nullptr; }
  void Readable() override;
  // Shows the screen once the program has taken it (or a panel has something to show)
  // and brings it up to date.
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
  PosixHost* host_ = nullptr;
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
