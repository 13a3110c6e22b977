// The GamePad Pro in its digital mode: a synchronous serial stream on two button lines
// of the game port, the clock on bit 4 and the data on bit 5. Each bit raises the clock
// with the new data level and drops it half a bit later, where the receiver takes it.
#pragma once

#include <array>
#include <cstdint>

#include "pc/game_port.h"
#include "pc/scheduler.h"
#include "pc/time.h"

namespace pc {
class Machine;
}

namespace devices {

// A clock and data line pair driven by the machine's clock: every edge is an event, so
// a program that only polls sees each of them.
class ClockDataLines : public pc::GamePortDevice {
 public:
  // Long against the 1 us the receiver takes per port read, and long against how late a
  // real-time host wakes for an event, so no edge slips past it.
  static constexpr pc::Time kHalfBit = pc::Microseconds(100);
  // Nobody has read the port for this long: the clock stops low between two bits until
  // the next read. The stream goes on where it stopped, and no edge is sent that no one
  // can see.
  static constexpr pc::Time kIdleStop = pc::Milliseconds(1);

  explicit ClockDataLines(pc::Machine& machine) : m_(machine) {}
  ~ClockDataLines() override;
  ClockDataLines(const ClockDataLines&) = delete;
  ClockDataLines& operator=(const ClockDataLines&) = delete;

  uint8_t Read() override;
  bool clock() const { return clock_; }
  bool data() const { return data_; }
  // Edges sent so far (rising and falling).
  uint64_t edges() const { return edges_; }

 protected:
  // The level of the next bit of the stream.
  virtual bool NextBit() = 0;

 private:
  void Schedule(pc::Time due);
  void Edge(pc::Time due);

  pc::Machine& m_;
  bool clock_ = false;
  bool data_ = false;
  bool running_ = false;
  pc::Time last_read_{};
  pc::Scheduler::EventId pending_ = 0;
  uint64_t edges_ = 0;
};

// What the pad has held, in the order of the receiver's fields.
struct PadState {
  std::array<bool, 10> buttons{};  // buttons[0] is button 1
  bool up = false, down = false, left = false, right = false;
  bool operator==(const PadState&) const = default;
};

class GamepadPro : public ClockDataLines {
 public:
  static constexpr int kFrameBits = 24;
  using Frame = std::array<bool, kFrameBits>;

  explicit GamepadPro(pc::Machine& machine) : ClockDataLines(machine) {}
  // Held states change the frame after the one being sent.
  PadState& state() { return state_; }
  const PadState& state() const { return state_; }

  // Five 1s of sync, then 0, buttons 1-4, 0, buttons 5-8, 0, buttons 9 and 10, up,
  // down, 0, right, left, 0. The final 0 keeps a held right and left from running into
  // the next sync, so five 1s in a row are always the sync run.
  static Frame FrameOf(const PadState& state);

 protected:
  bool NextBit() override;

 private:
  PadState state_;
  Frame frame_{};
  int position_ = 0;
};

}  // namespace devices
