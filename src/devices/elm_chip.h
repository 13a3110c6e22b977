// The ELM32x OBD-II interpreter chip: it takes command lines on its serial pins,
// answers AT commands itself and passes OBD requests to the car, formatting what the
// control units answer. It needs no PC: the board it sits on gives it a clock, timers
// and a transmit pin, so the same chip serves a PC model or a real pty.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "devices/command_log.h"
#include "devices/obd_car.h"
#include "devices/scenario.h"
#include "pc/time.h"

namespace devices {

// What the chip is wired to.
class ElmBoard {
 public:
  virtual ~ElmBoard() = default;
  // The present; inside a timer, the time the timer was due.
  virtual pc::Time Now() = 0;
  virtual void At(pc::Time due, std::function<void()> action) = 0;
  // Bytes out of the chip's transmit pin, sent one after another at its line speed.
  virtual void Transmit(std::string_view bytes) = 0;
};

// The check byte of SAE J1850 frames: CRC-8, x^8 + x^4 + x^3 + x^2 + 1, preset and inverted.
uint8_t J1850Crc(const std::vector<uint8_t>& bytes);

class ElmChip {
 public:
  ElmChip(ElmBoard& board, const Scenario& scenario);

  // One character has come in on the receive pin, at the chip's own speed and format.
  void Receive(uint8_t byte);

  uint32_t baud() const { return scenario_.chip.baud; }
  // The last command lines received (CommandLog::kKept of them), as they came
  // (without their carriage returns), and how many there were.
  const std::vector<std::string>& commands() const { return commands_.lines(); }
  uint64_t command_count() const { return commands_.count(); }
  // The bytes that came in, busy or not: the last kHeardKept of them.
  static constexpr size_t kHeardKept = 4096;
  const std::string& heard() const { return heard_; }
  const Car& car() const { return car_.car(); }
  Car& car() { return car_.car(); }

 private:
  // What a command makes the chip send: pieces at times after the carriage return.
  struct Step {
    pc::Time at;
    std::string bytes;
  };
  struct Reply {
    std::vector<Step> notices;       // before the answer: BUS INIT, SEARCHING
    pc::Time at{};                   // when the answer lines follow
    std::vector<std::string> lines;  // without line ends; rendered with the prompt
    std::string raw;                 // sent instead of the lines and prompt when set
    bool has_raw = false;
    bool silent = false;  // nothing at all
    pc::Time on_bus{};    // when the request reaches the car, after any search or init
  };

  void Execute(const std::string& line);
  Reply AtCommand(const std::string& cmd);
  Reply Reset();
  Reply EchoStaysOn() const;
  Reply Request(const std::string& cmd);
  Reply FaultReply(const Fault& fault, const Reply* normal, bool at_command) const;
  const Fault* MatchFault(const std::string& cmd);
  std::vector<Step> Render(const Reply& reply) const;
  void Play(std::vector<Step> steps, pc::Time end);
  void Restart(bool reset_protocol);
  void Stop();
  std::string Eol() const { return linefeeds_ ? "\r\n" : "\r"; }
  // The byte a noisy clone sends at `place`, or nothing.
  std::string Noise(NoisePlace place) const;
  // A hexadecimal digit of an answer (the low four bits of `value`), in the chip's case.
  char Digit(unsigned value) const;
  std::string ThreeDigits(unsigned value) const;  // a CAN identifier, a byte count
  std::string Bytes(const std::vector<uint8_t>& bytes) const;
  std::vector<std::string> FormatMessage(const CarMessage& m, Protocol p) const;
  Reply Text(pc::Time at, std::string line) const;
  Protocol BusProtocol() const;

  ElmBoard& board_;
  Scenario scenario_;
  ObdCar car_;
  CommandLog commands_;
  std::string heard_;
  std::vector<int> fault_hits_;
  std::string line_;
  std::string last_request_;
  int short_bytes_ = -1;  // the bytes a unit's message keeps on the bus, for one request
  bool busy_ = false;     // between a command's carriage return and its prompt: no input taken
  uint64_t play_ = 0;     // the answer under way; the steps of a stopped one find it changed

  // An ELM327 searches for the bus itself and drops a request when a character comes in;
  // from v1.3 on a request may end in the number of answers to wait for.
  bool elm327_ = false;
  bool response_counts_ = false;
  bool stoppable_ = false;  // a request is under way
  // Stopped before the request reached the car, it is as if it had not been sent.
  pc::Time on_bus_at_{};
  Car car_before_;
  bool bus_before_ = false;

  // Settings, as a reset leaves them.
  bool echo_ = true;
  bool linefeeds_ = false;
  bool headers_ = false;
  bool spaces_ = true;
  bool can_formatting_ = true;
  Protocol stored_protocol_ = Protocol::kAuto;  // AT SP: kept over a reset
  Protocol protocol_ = Protocol::kAuto;         // AT TP: until the next reset
  bool bus_up_ = false;                         // the bus has been woken since the reset
};

}  // namespace devices
