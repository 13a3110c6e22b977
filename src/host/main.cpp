#include "app/app.h"
#include "base/globals.h"
#include "host/posix_host.h"
#include "pc/machine.h"

int main(int argc, char** argv) {
  host::PosixHost host;
  pc::MachineConfig config;
  for (int i = 1; i < argc; i++) config.args.push_back(argv[i]);
  pc::Machine machine(&host, config);
  machine.MakeCurrent();
  ResetSystemGlobals();
  int code = 0;
  try {
    QuivelanMain();
  } catch (const pc::ProgramEnd& end) {
    code = end.code;
  }
  return code;
}
