// The whole program, start to exit code, on a fresh machine in virtual time.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "base/globals.h"
#include "pc/host.h"
#include "pc/machine.h"

namespace testing_support {

struct ProgramRun {
  explicit ProgramRun(std::vector<std::string> args, pc::Time time_of_day = pc::Seconds(12 * 3600 + 10) +
                                                                              pc::Milliseconds(300)) {
    pc::MachineConfig config;
    config.args = std::move(args);
    config.time_of_day = time_of_day;
    machine = std::make_unique<pc::Machine>(&host, config);
    machine->MakeCurrent();
    ResetSystemGlobals();
  }
  // Runs the program to its end; the exit code.
  int Run() {
    try {
      QuivelanMain();
      exit_code = -1;  // the program must always end through Halt
    } catch (const pc::ProgramEnd& end) {
      exit_code = end.code;
    }
    return exit_code;
  }

  pc::Host host;
  std::unique_ptr<pc::Machine> machine;
  int exit_code = -2;
};

}  // namespace testing_support
