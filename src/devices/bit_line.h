// A serial line at the level of its bits: what a UART receiver set to one speed and
// format makes of characters sent at another. Matching ends see the characters sent;
// mismatched ends see the garbage a real mismatch gives, framing errors and all.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "pc/serial_device.h"
#include "pc/time.h"

namespace devices {

struct FrameFormat {
  enum class Parity : uint8_t { kNone, kOdd, kEven, kMark, kSpace };
  uint32_t baud = 9600;
  int data_bits = 8;
  Parity parity = Parity::kNone;
  int stop_bits = 1;

  bool operator==(const FrameFormat&) const = default;
  // What an 8250 sends with this divisor and line control register.
  static FrameFormat FromLine(const pc::LineSettings& line);
  int Bits() const { return 1 + data_bits + (parity != Parity::kNone ? 1 : 0) + stop_bits; }
  pc::Time BitTime() const { return pc::Nanoseconds(1000000000 / baud); }
  pc::Time CharTime() const { return pc::Nanoseconds(int64_t{1000000000} * Bits() / baud); }
};

class BitLine {
 public:
  explicit BitLine(FrameFormat receiver) : rx_(receiver) {}
  void SetReceiver(const FrameFormat& receiver) { rx_ = receiver; }

  // A character the sender put on the wire, its start bit beginning at `start`; each
  // starts no earlier than the one before it ended.
  void Send(pc::Time start, uint8_t byte, const FrameFormat& sender);
  // The characters the receiver has finished from samples taken before `before`.
  std::vector<uint8_t> Decode(pc::Time before);
  // The time of the last sample of the character the receiver is now taking in; kNever
  // when the line stays idle.
  pc::Time PendingUntil() const;

 private:
  struct Frame {
    pc::Time start;
    pc::Time bit;
    std::vector<bool> levels;
    pc::Time End() const { return start + pc::Time{bit.ns * static_cast<int64_t>(levels.size())}; }
  };
  bool Level(pc::Time t) const;
  // The first change from mark to space at or after `from`; a receiver starts there.
  bool NextStartEdge(pc::Time from, pc::Time* edge) const;
  pc::Time SampleTime(pc::Time edge, int bit) const;

  FrameFormat rx_;
  std::deque<Frame> frames_;
  pc::Time hunt_from_{};
};

}  // namespace devices
