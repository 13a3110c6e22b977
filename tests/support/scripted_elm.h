// A stand-in for the interface chip that answers each command line with exactly the
// bytes a test gives it, after a delay it chooses: the fixture for byte-exact
// exchanges, where the full chip model would only get in the way.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "pc/machine.h"
#include "pc/serial_device.h"

namespace testing_support {

class ScriptedElm : public pc::SerialDevice {
 public:
  struct Answer {
    std::string bytes;
    pc::Time delay = pc::Milliseconds(20);
    // The rest of the answer, this long after the command: a chip that searches first.
    std::string rest = "";
    pc::Time rest_delay{};
  };

  explicit ScriptedElm(pc::Machine& machine) : m_(machine) {}

  // Answers for a command line (without its CR); several are used in turn, the last
  // one again and again. A command with no answer gets none.
  void On(const std::string& command, std::vector<Answer> answers) { answers_[command] = std::move(answers); }
  void On(const std::string& command, const std::string& bytes) { On(command, {Answer{bytes}}); }
  // Bytes sent unasked at a given time.
  void SendAt(pc::Time when, const std::string& bytes) {
    m_.scheduler().At(when, [this, bytes] {
      for (unsigned char c : bytes) link_->SendToPc(c);
    });
  }

  void ReceiveFromPc(uint8_t byte, const pc::LineSettings&) override {
    received += static_cast<char>(byte);
    if (byte != '\r') {
      line_ += static_cast<char>(byte);
      return;
    }
    lines.push_back(line_);
    auto it = answers_.find(line_);
    line_.clear();
    if (it == answers_.end() || it->second.empty()) return;
    size_t& used = used_[it->first];
    const Answer& a = it->second[used < it->second.size() ? used : it->second.size() - 1];
    used++;
    SendAt(m_.EventTime() + a.delay, a.bytes);
    if (!a.rest.empty()) SendAt(m_.EventTime() + a.rest_delay, a.rest);
  }

  std::string received;            // every byte the PC sent
  std::vector<std::string> lines;  // the command lines, in order

 private:
  pc::Machine& m_;
  std::map<std::string, std::vector<Answer>> answers_;
  std::map<std::string, size_t> used_;
  std::string line_;
};

}  // namespace testing_support
