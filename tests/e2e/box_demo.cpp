// A message box on the real terminal through the program's own host wiring (the
// environment's QUIVELAN_ variables included), for the end-to-end test and for trying
// the terminal by hand: the start-up lines, then a full-screen window with the
// confirmation box. The button chosen is the exit code.
#include <string>
#include <vector>

#include "host/run.h"
#include "pc/api.h"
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

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return host::RunProgram(args, host::ProcessEnvironment(), BoxDemo);
}
