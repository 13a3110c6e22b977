// The chip's side of a recorded session, played back: each command line the other side
// sends is answered with what the recording holds for it, with the recorded delays, so
// that a session recorded on a real car runs again without it. Bytes the chip sent while
// a command was still coming in (its echo) are played after the same byte as recorded,
// while the line goes as the recording does. A command the recording does not hold is
// answered "?".
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "devices/chip_board.h"
#include "devices/elm_chip.h"
#include "devices/serial_trace.h"
#include "pc/serial_device.h"
#include "pc/time.h"

namespace pc {
class Machine;
}

namespace devices {

// The speed of the line the replay plays, as the PC last set it before its first
// command; `otherwise` when the trace does not say.
uint32_t TraceSpeed(const Trace& trace, uint32_t otherwise);

class ReplayChip {
 public:
  // The line played is the one on which the device answered; when both brought bytes,
  // the one where answers end at the chip's prompt; COM1 when that does not tell.
  ReplayChip(ElmBoard& board, const Trace& trace);

  void Receive(uint8_t byte);

  int com() const { return com_; }
  // The last command lines received (CommandLog::kKept of them), as they came
  // (without their carriage returns), and how many there were.
  const std::vector<std::string>& commands() const { return commands_.lines(); }
  uint64_t command_count() const { return commands_.count(); }
  // The commands answered "?" because the recording holds nothing for them (the last
  // CommandLog::kKept of them).
  const std::vector<std::string>& unanswered() const { return unanswered_.lines(); }
  uint64_t unanswered_count() const { return unanswered_.count(); }
  // Called for each of them as it happens.
  void OnUnanswered(std::function<void(const std::string&)> report) { report_ = std::move(report); }

 private:
  // Bytes the chip sent once `after` bytes of the command had come, `delay` after the
  // last of them.
  struct Piece {
    size_t after;
    pc::Time delay;
    std::string bytes;
  };
  struct Exchange {
    std::string command;  // through its carriage return, when complete
    std::string loose;    // as a chip reads it
    bool complete = false;
    std::vector<Piece> pieces;
  };

  void Load(const Trace& trace);
  int Search(const std::function<bool(const Exchange&)>& fits) const;
  // The pieces sent after `from` to `to` bytes of the command; at once, or as recorded.
  bool Play(const Exchange& exchange, size_t from, size_t to, bool at_once);
  void Send(pc::Time delay, const std::string& bytes);

  ElmBoard& board_;
  int com_ = 0;
  std::vector<Piece> preamble_;  // before the first command, after the line opened
  std::vector<Exchange> exchanges_;
  std::string eol_ = "\r";
  size_t next_ = 0;  // where the recording is expected to go on
  std::string line_;
  bool prefix_found_ = true;  // some recorded command begins as line_ does
  size_t played_ = 0;         // bytes of line_ whose pieces have been played
  bool echoing_ = false;      // and some were
  pc::Time sending_until_{};  // when the last piece under way goes out
  CommandLog commands_;
  CommandLog unanswered_;
  std::function<void(const std::string&)> report_;
};

// The replaying chip plugged into a COM port of the PC model. Bytes pass as they are,
// whatever the PC's line settings, as they were recorded where the UART met the line.
class ReplayDevice : public pc::SerialDevice {
 public:
  ReplayDevice(pc::Machine& machine, const Trace& trace);
  ~ReplayDevice() override;

  void ReceiveFromPc(uint8_t byte, const pc::LineSettings& line) override;
  ReplayChip& chip() { return chip_; }

 private:
  // The chip's transmit pin.
  void Transmit(std::string_view bytes);

  ChipBoard board_;  // before the chip, which sets timers on it
  ReplayChip chip_;
};

}  // namespace devices
