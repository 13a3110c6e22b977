// A fresh machine and a fresh program for each test: no test sees another's leftovers.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/globals.h"
#include "pc/host.h"
#include "pc/machine.h"
#include "pc/serial_device.h"
#include "support/fake_host.h"

namespace testing_support {

// A peer on a COM line that records what the PC sent and sends what a test says.
class RecordingPeer : public pc::SerialDevice {
 public:
  void ReceiveFromPc(uint8_t byte, const pc::LineSettings& line) override {
    received.push_back(byte);
    last_line = line;
  }
  void Send(const std::string& bytes) {
    for (unsigned char c : bytes) link_->SendToPc(c);
  }
  std::string received;
  pc::LineSettings last_line;
};

class MachineTest : public ::testing::Test {
 protected:
  explicit MachineTest(pc::MachineConfig config = {}) : machine_(&host_, std::move(config)) {
    machine_.MakeCurrent();
    ResetSystemGlobals();
  }
  // Runs code of the program; true when it returned, false when it ended the program.
  template <typename F>
  bool RunProgram(F&& f) {
    try {
      f();
      return true;
    } catch (const pc::ProgramEnd& end) {
      exit_code_ = end.code;
      return false;
    }
  }

  testing_support::FakeHost host_;
  pc::Machine machine_;
  int exit_code_ = -1;
};

}  // namespace testing_support
