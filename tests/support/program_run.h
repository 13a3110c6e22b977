// The whole program, start to exit code, on a fresh machine in virtual time.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "base/globals.h"
#include "pc/host.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "support/fake_host.h"

namespace testing_support {

// BIOS key codes: scan code << 8 | character.
namespace key = pc::bios_key;

struct ProgramRun {
  explicit ProgramRun(std::vector<std::string> args,
                      pc::Time time_of_day = pc::Seconds(12 * 3600 + 10) + pc::Milliseconds(300)) {
    pc::MachineConfig config;
    config.args = std::move(args);
    config.time_of_day = time_of_day;
    machine = std::make_unique<pc::Machine>(&host, config);
    machine->MakeCurrent();
    ResetSystemGlobals();
  }
  // Keys in the BIOS buffer before the program starts (at most 15), taken in order by
  // whichever loop polls next; and keys pressed at a given time.
  void Keys(std::initializer_list<uint16_t> keys) {
    for (uint16_t k : keys) machine->PushKey(k);
  }
  void KeyAt(pc::Time when, uint16_t key) {
    machine->scheduler().At(when, [this, key] { machine->PushKey(key); });
  }
  // Keys one after another, a second apart from `start`, as a person would press them:
  // each screen stands long enough to be looked at. Returns when the last is pressed.
  pc::Time KeysEverySecond(pc::Time start, std::initializer_list<uint16_t> keys) {
    pc::Time at = start;
    for (uint16_t k : keys) {
      KeyAt(at, k);
      at += pc::Seconds(1);
    }
    return at;
  }

  // Runs the program to its end; the exit code. A program still running after `limit`
  // of machine time is stopped with 124.
  int Run(pc::Time limit = pc::Seconds(600)) {
    machine->scheduler().At(machine->Now() + limit, [this] { machine->Halt(124); });
    try {
      entry();
      exit_code = -1;  // the program must always end through Halt
    } catch (const pc::ProgramEnd& end) {
      exit_code = end.code;
    }
    machine->DrainOutput();
    return exit_code;
  }

  testing_support::FakeHost host;
  std::unique_ptr<pc::Machine> machine;
  void (*entry)() = QuivelanMain;  // the program run: quivelan unless a test says otherwise
  int exit_code = -2;
};

}  // namespace testing_support
