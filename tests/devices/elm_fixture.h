// The simulated chip on COM1 of a fresh machine, driven through the program's own UART
// driver, with helpers that send a command line and read back the answer.
#pragma once

#include <memory>
#include <string>

#include "base/hex.h"
#include "devices/elm_device.h"
#include "devices/scenario.h"
#include "serial/serial.h"
#include "support/machine_fixture.h"

namespace testing_support {

// Control characters written out, so that a failing answer can be read.
inline std::string Visible(const std::string& s) {
  std::string o;
  for (unsigned char c : s) {
    if (c == '\r') {
      o += "\\r";
    } else if (c == '\n') {
      o += "\\n";
    } else if (c < ' ' || c > '~') {
      o += std::string("\\x") + HexDigitOf(c >> 4) + HexDigitOf(c);
    } else {
      o += static_cast<char>(c);
    }
  }
  return o;
}

class ElmTest : public MachineTest {
 protected:
  // Plugs the chip in and opens COM1, by default at 9600 baud, 8N1.
  void Plug(const devices::Scenario& scenario = devices::DemoScenario(), BaudCode baud = kBaud9600,
            uint8_t data_bits = kDataBits8, uint8_t parity = kParityNone) {
    elm_ = devices::MakeElmDevice(machine_, scenario);
    machine_.uart(0).Plug(elm_.get());
    SerialOpen(0, baud, parity, data_bits, kStopBits1, kFlowNone);
  }
  devices::ElmChip& chip() { return elm_->chip(); }

  void Send(const std::string& line) {
    for (char c : line) SerialWriteChar(0, static_cast<uint8_t>(c));
    SerialWriteChar(0, '\r');
    sent_at_ = machine_.Now();
  }
  // Everything received until the prompt, or until `limit` has passed without one.
  std::string Answer(pc::Time limit = pc::Seconds(10)) {
    std::string got;
    pc::Time end = machine_.Now() + limit;
    while (machine_.Now() < end) {
      while (SerialCharReady(0)) {
        got += static_cast<char>(SerialReadChar(0));
        if (got.back() == '>') {
          prompt_at_ = machine_.Now();
          return got;
        }
      }
      machine_.RunUntil(machine_.Now() + pc::Microseconds(100));
    }
    return got;
  }
  std::string Exchange(const std::string& line, pc::Time limit = pc::Seconds(10)) {
    Send(line);
    return Answer(limit);
  }
  // Commands whose answers do not matter to a test, e.g. to set the chip up.
  void Prepare(std::initializer_list<const char*> lines) {
    for (const char* l : lines) Exchange(l);
  }
  // The time from the end of the command to its prompt.
  pc::Time AnswerTime() const { return prompt_at_ - sent_at_; }

  std::unique_ptr<devices::ElmDevice> elm_;
  pc::Time sent_at_{}, prompt_at_{};
};

}  // namespace testing_support
