// What the screen costs on a real terminal: the bytes one highlight move of the main
// menu sends, and the processor time of a message box that waits for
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

// SCREEN_BENCH_SHOW=1 prints what each update sent, escaped.
void Show(const char* what, const std::string& bytes) {
  if (!std::getenv("SCREEN_BENCH_SHOW")) return;
  std::string shown;
  for (unsigned char c : bytes) {
    if (c == 0x1B) {
      shown += "\\e";
    } else if (c < 0x20 || c == 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      shown += hex;
    } else {
      shown += static_cast<char>(c);
    }
  }
  std::printf("  %s (%zu): %s\n", what, bytes.size(), shown.c_str());
}

// A machine of its own drawing into a pseudo-terminal of type `term`; `own`: the
// screen's own updates, as the program runs, else every update ncurses' own.
struct Scene {
  Scene(const char* term, bool own)
      : own(own), machine(&host), pty(25, 80), curses(pty.out, pty.in, term), renderer(machine.video()) {
    machine.MakeCurrent();
    ResetSystemGlobals();
  }
  size_t Update(const char* what = "") {
    if (renderer.Render(curses)) {
      curses.Stage();
      curses.Commit(!own);
    }
    std::string bytes = pty.Drain();
    if (*what) Show(what, bytes);
    return bytes.size();
  }
  bool own;
  testing_support::FakeHost host;
  pc::Machine machine;
  testing_support::Pty pty;
  host::CursesScreen curses;
  host::ScreenRenderer renderer;
};

const char* Updater(bool own) { return own ? "own" : "ncurses"; }

void HighlightBytes(const char* term, bool own) {
  Scene scene(term, own);
  host::CursesScreen& curses = scene.curses;
  if (!curses.ok()) {
    std::printf("%-16s unknown terminal type\n", term);
    return;
  }
  DrawMenu();
  size_t whole = scene.Update();
  Entry(2, 0xF0);
  Entry(3, 0x8F);
  size_t move = scene.Update("highlight move");
  pc::GotoXY(5, 3);
  pc::SetTextAttr(0xF0);
  pc::WriteText("Clea");
  size_t four = scene.Update("4 cells");
  size_t none = scene.Update();
  // Back to the first entry, from what the last update left the terminal in.
  Entry(2, 0x8F);
  Entry(3, 0xF0);
  size_t back = scene.Update("and back");
  std::printf(
      "%-16s %-7s %2d colours: whole menu %5zu bytes, highlight move (40 cells) %3zu, and back %3zu, 4 cells %3zu, "
      "no change %zu\n",
      term, Updater(own), curses.colours(), whole, move, back, four, none);
  RestoreWindow();
}

// The list of thirty codes (examples/codes-30.toml) as the program draws it: 22 rows,
// the codes at the window's second column on light cyan, the bar on one code.
const char* const kCodes[] = {"P0100", "P0101", "P0102", "P0103", "P0104", "P0105", "P0106", "P0107",
                              "P0108", "P0109", "P0110", "P0111", "P0112", "P0113", "P0114", "P0115",
                              "P0116", "P0117", "P0118", "P0119", "P0120", "P0700", "P0701", "P0702",
                              "P0703", "P0704", "P0705", "P0706", "P0707", "P0708", "Done"};
// Codes that change in most of their characters from one row to the next, as a car with
// faults of every system may have: a scroll cannot be had by a few cells.
const char* const kMixed[] = {"P0301", "C1234", "B0020", "U0100", "P0420", "P1745", "C0035", "B2799",
                              "U0073", "P0171", "P2096", "C0561", "B1318", "U3000", "P0455", "P0128",
                              "C1095", "B0051", "U0121", "P0300", "P0606", "P0087", "C0267", "B1205",
                              "U0401", "P0740", "P0128", "C0040", "B1000", "P0016", "Done"};
constexpr int kShown = 22;

void DrawList(const char* const* codes, int first, int selected) {
  for (int k = first; k < first + kShown; k++) {
    pc::GotoXY(2, static_cast<uint8_t>(k - first + 2));
    pc::SetTextAttr(0xB0);
    pc::WriteText("     ");
    pc::GotoXY(2, static_cast<uint8_t>(k - first + 2));
    pc::SetTextAttr(k == selected ? 0x8F : 0xB0);
    pc::WriteText(codes[k]);
  }
}

// The bar moves down past the list's last row: every row shows the next code.
void ScrollBytes(const char* term, const char* const* codes, const char* which, bool own) {
  Scene scene(term, own);
  host::CursesScreen& curses = scene.curses;
  if (!curses.ok()) return;
  DrawMenu();
  scene.Update();
  // The list opens over the menu and closes again: most of the screen changes.
  DrawFramedWindow(DoubleFrame, 29, 1, 51, kShown + 3, "Trouble Codes", 0, 11);
  DrawList(codes, 0, kShown - 1);
  size_t open = scene.Update();
  RestoreWindow();
  size_t close = scene.Update();
  DrawFramedWindow(DoubleFrame, 29, 1, 51, kShown + 3, "Trouble Codes", 0, 11);
  DrawList(codes, 0, kShown - 1);
  scene.Update();
  DrawList(codes, 1, kShown);
  size_t scroll = scene.Update("scroll");
  DrawList(codes, 2, kShown + 1);
  size_t again = scene.Update("scroll again");
  std::printf(
      "%-16s %-7s %2d colours: the list opens %4zu bytes, closes %4zu; a move that scrolls the list of 30 %s "
      "%3zu bytes, the next %3zu\n",
      term, Updater(own), curses.colours(), open, close, which, scroll, again);
  RestoreWindow();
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
  const char* const terms[] = {"xterm-256color", "tmux-256color", "screen", "xterm", "linux"};
  for (bool own : {true, false}) {
    for (const char* term : terms) HighlightBytes(term, own);
    for (const char* term : terms) ScrollBytes(term, kCodes, "codes", own);
    for (const char* term : terms) ScrollBytes(term, kMixed, "mixed codes", own);
  }
  WaitingBox(seconds > 0 ? seconds : 5);
  return 0;
}
