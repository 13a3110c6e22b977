// What the screen costs on a real terminal: the bytes one highlight move of the main
// menu sends through ncurses, and the processor time of a message box that waits for
// a key in real time. Run: ./build/screen_bench [seconds to wait, default 5]
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../tests/support/pty.h"
#include "../tests/support/screen_scene.h"
#include "../tests/support/terminal_run.h"
#include "base/globals.h"
#include "host/posix_host.h"
#include "host/terminal/cell_renderer.h"
#include "host/terminal/curses_screen.h"
#include "host/terminal/terminal.h"
#include "pc/api.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "screen/adapter.h"
#include "screen/save_stack.h"
#include "screen/window.h"
#include "support/fake_host.h"

namespace {

const char* const kEntries[] = {"Read Trouble Codes  ", "Clear Trouble Codes ", "Quit                "};

void Entry(int row, uint8_t attr) {
  pc::GotoXY(2, static_cast<uint8_t>(row));
  pc::SetTextAttr(attr);
  pc::WriteText(kEntries[row - 2]);
}

// The main menu as the program draws it, the bar on the first entry.
void DrawMenu() {
  testing_support::OpenMenuScreen();
  pc::SetTextAttr(0xF0);
  pc::WriteText("                                Quivelan V0.96                                  ");
  DrawFramedWindow(SingleFrame, 29, 11, 51, 16, "Menu", 0, 15);
  Entry(2, 0x8F);
  Entry(3, 0xF0);
  Entry(4, 0xF0);
}

size_t Update(host::ScreenRenderer& renderer, host::CursesScreen& curses, testing_support::Pty& pty) {
  if (renderer.Render(curses)) curses.Flush();
  return pty.Drain().size();
}

void HighlightBytes(const char* term) {
  testing_support::FakeHost host;
  pc::Machine machine(&host);
  machine.MakeCurrent();
  ResetSystemGlobals();
  testing_support::Pty pty(25, 80);
  host::CursesScreen curses(pty.out, pty.in, term);
  if (!curses.ok()) {
    std::printf("%-16s unknown terminal type\n", term);
    return;
  }
  host::ScreenRenderer renderer(machine.video());
  DrawMenu();
  size_t whole = Update(renderer, curses, pty);
  Entry(2, 0xF0);
  Entry(3, 0x8F);
  size_t move = Update(renderer, curses, pty);
  pc::GotoXY(5, 3);
  pc::SetTextAttr(0xF0);
  pc::WriteText("Clea");
  size_t four = Update(renderer, curses, pty);
  size_t none = Update(renderer, curses, pty);
  std::printf("%-16s %2d colours: whole menu %5zu bytes, highlight move (40 cells) %3zu, 4 cells %3zu, no change %zu\n",
              term, curses.colours(), whole, move, four, none);
  RestoreWindow();
}

double CpuSeconds() {
  struct rusage u {};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

void WaitingBox(int seconds) {
  testing_support::RealTerminalRun run(30, 100);
  pc::Machine& machine = run.machine;
  machine.scheduler().At(machine.Now() + pc::Seconds(seconds), [&] { machine.PushKey(pc::bios_key::kEnter); });
  InitScreenStack();
  InitCursorShapes();
  const double cpu0 = CpuSeconds();
  const auto wall0 = std::chrono::steady_clock::now();
  const uint64_t calls0 = machine.call_count();
  ScreenMessageBox(25, 8, 55, 0, 11, "Clear Codes", "Are you sure?", true, " Yes ", " No ", 2);
  const double cpu = CpuSeconds() - cpu0;
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall0).count();
  run.terminal.Restore();
  std::printf(
      "message box waiting %.1f s of real time: %.3f s of processor time, %.2f%% of one core, "
      "%llu calls into the machine\n",
      wall, cpu, 100.0 * cpu / wall, static_cast<unsigned long long>(machine.call_count() - calls0));
}

}  // namespace

int main(int argc, char** argv) {
  int seconds = argc > 1 ? std::atoi(argv[1]) : 5;
  for (const char* term : {"xterm-256color", "tmux-256color", "screen", "xterm"}) HighlightBytes(term);
  WaitingBox(seconds > 0 ? seconds : 5);
  return 0;
}
