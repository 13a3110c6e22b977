// A message box on the real terminal through the real host wiring, for the end-to-end
// test and for trying the terminal by hand: the start-up lines, then a full-screen
// window with the confirmation box. The button chosen is the exit code.
#include <cstdio>
#include <memory>
#include <string>

#include "base/globals.h"
#include "host/screen_env.h"
#include "host/terminal.h"
#include "host/terminal_host.h"
#include "pc/api.h"
#include "pc/machine.h"
#include "screen/adapter.h"
#include "screen/save_stack.h"
#include "screen/window.h"
#include "support/screen_scene.h"

namespace {

void BoxDemo() {
  pc::ConsoleWriteLn("");
  pc::ConsoleWriteLn("Box demo, Version 0.96");
  pc::ConsoleWriteLn("  a start-up line");
  testing_support::OpenMenuScreen();
  int16_t answer = ScreenMessageBox(25, 8, 55, 0, 11, "Clear Codes", "Are you sure?", true, " Yes ", " No ", 2);
  SetCursor(CursorNormal);
  RestoreWindow();
  SetBlink(true);
  pc::Halt(static_cast<uint16_t>(answer));
}

}  // namespace

int main() {
  pc::MachineConfig config;
  std::string error;
  if (!host::VideoFromEnvironment(config, &error)) {
    std::fprintf(stderr, "box_demo: %s\n", error.c_str());
    return 2;
  }
  host::TerminalHost host;
  pc::Machine machine(&host, config);
  machine.MakeCurrent();
  ResetSystemGlobals();
  std::unique_ptr<host::Terminal> terminal;
  if (host::Terminal::Available()) {
    terminal = std::make_unique<host::Terminal>(machine);
    host.Attach(terminal.get());
  }
  host::ScreenEnvironment screen_env(machine, !terminal);
  if (!screen_env.ok()) {
    std::fprintf(stderr, "box_demo: %s\n", screen_env.error().c_str());
    return 2;
  }
  int code = 0;
  try {
    BoxDemo();
  } catch (const pc::ProgramEnd& end) {
    code = end.code;
  }
  if (terminal) terminal->Restore();
  host.Attach(nullptr);
  screen_env.AtExit();
  return code;
}
