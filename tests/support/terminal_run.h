// A machine on the real clock with the terminal attached to its host, the terminal
// being a pseudo-terminal whose far side the test reads and types at.
#pragma once

#include "base/globals.h"
#include "host/posix_host.h"
#include "host/terminal/terminal.h"
#include "pc/machine.h"
#include "pty.h"  // beside this file: benchmarks include it too

namespace testing_support {

struct RealTerminalRun {
  RealTerminalRun(int rows, int columns)
      : pty(rows, columns),
        host(host::PosixHost::Clock::kReal),
        machine(&host),
        terminal(machine, pty.out, pty.in, "xterm-256color") {
    machine.MakeCurrent();
    ResetSystemGlobals();
    terminal.Attach(host);
  }
  Pty pty;
  host::PosixHost host;
  pc::Machine machine;
  host::Terminal terminal;
};

}  // namespace testing_support
