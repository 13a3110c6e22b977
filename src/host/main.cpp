/*
 * Runs the program once on a machine whose first UART has the built-in "elm" device and whose
 * screen is headless. Setup failures end with 2 before the program starts; otherwise the program's
 * own exit code is returned.
 */
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/app.h"
#include "base/globals.h"
#include "host/builtin_devices.h"
#include "host/posix_host.h"
#include "host/screen_env.h"
#include "pc/machine.h"

int main(int argc, char** argv) {
  host::PosixHost host;
  pc::MachineConfig config;
  for (int i = 1; i < argc; i++) config.args.push_back(argv[i]);
  std::string wiring_error;
  if (!host::VideoFromEnvironment(config, &wiring_error)) {
    std::fprintf(stderr, "quivelan: %s\n", wiring_error.c_str());
    return 2;
  }
  pc::Machine machine(&host, config);
  std::string error;
  auto elm = host::MakeBuiltinSerialDevice("elm", machine, &error);
  if (!elm) {
    std::fprintf(stderr, "quivelan: %s\n", error.c_str());
    return 2;
  }
  machine.uart(0).Plug(elm.get());
  machine.MakeCurrent();
  ResetSystemGlobals();
  host::ScreenEnvironment screen_env(machine, /*headless=*/true);
  if (!screen_env.ok()) {
    std::fprintf(stderr, "quivelan: %s\n", screen_env.error().c_str());
    return 2;
  }
  int code = 0;
  // ProgramEnd carries its code out from any call depth; a plain return leaves 0.
  try {
    QuivelanMain();
  } catch (const pc::ProgramEnd& end) {
    code = end.code;
  }
  machine.DrainOutput();
  screen_env.AtExit();
  return code;
}
