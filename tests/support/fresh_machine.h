// A fresh machine and a fresh program for one case of a table, where a fixture per
// test would be one per several cases.
#pragma once

#include "base/globals.h"
#include "pc/host.h"
#include "pc/machine.h"
#include "support/fake_host.h"

namespace testing_support {

struct FreshMachine {
  FreshMachine() {
    machine.MakeCurrent();
    ResetSystemGlobals();
  }
  testing_support::FakeHost host;
  pc::Machine machine{&host};
};

}  // namespace testing_support
