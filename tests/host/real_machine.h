// A machine on the real clock of a PosixHost, with the program's serial driver, for
// tests of lines to devices of the real computer.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "base/globals.h"
#include "host/posix_host.h"
#include "pc/api.h"
#include "pc/machine.h"
#include "pc/uart_8250.h"
#include "serial/serial.h"

namespace testing_support {

class RealMachineTest : public ::testing::Test {
 protected:
  RealMachineTest() : host_(host::PosixHost::Clock::kReal), machine_(&host_) {
    machine_.MakeCurrent();
    ResetSystemGlobals();
  }
  ~RealMachineTest() override {
    for (int com = 0; com < 2; com++) machine_.uart(com).Plug(nullptr);
  }

  template <typename Line>
  void Plug(int com, Line* line) {
    host_.Watch(line);
    machine_.uart(com).Plug(line);
  }

  // The program waits for `count` bytes as its own loops do, polling the ring and the
  // time of day, for at most `limit` of machine time.
  std::string ReadRing(PortIndex port, size_t count, pc::Time limit = pc::Seconds(5)) {
    pc::Time deadline = machine_.Now() + limit;
    std::string got;
    while (got.size() < count && machine_.Now() < deadline) {
      if (SerialCharReady(port)) {
        got += static_cast<char>(SerialReadChar(port));
      } else {
        uint16_t h, m, s, c;
        pc::GetTime(h, m, s, c);
      }
    }
    return got;
  }

  // Writes through the driver and waits, as the program does, until the UART has sent
  // the last bit.
  void Transmit(PortIndex port, std::string_view bytes) {
    for (char c : bytes) SerialWriteChar(port, static_cast<uint8_t>(c));
    uint16_t lsr = PortRegister(port, pc::uart::kLsr);
    pc::Time deadline = machine_.Now() + pc::Seconds(5);
    while (!(pc::PortIn(lsr) & pc::Lsr::TxEmpty) && machine_.Now() < deadline) pc::Delay(1);
  }

  host::PosixHost host_;
  pc::Machine machine_;
};

}  // namespace testing_support
