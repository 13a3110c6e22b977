#include "devices/gamepad_pro.h"

#include "pc/game_port_bits.h"
#include "pc/machine.h"

namespace devices {

ClockDataLines::~ClockDataLines() {
  m_.scheduler().Cancel(pending_);
  if (m_.game_port().device() == this) m_.game_port().Plug(nullptr);
}

uint8_t ClockDataLines::Read() {
  // A receiver reads the port thousands of times a bit: the machine's recent time is
  // close enough, and costs no look at the host's clock.
  last_read_ = m_.RecentTime();
  if (!running_) {
    running_ = true;
    Schedule(last_read_ + kHalfBit);
  }
  // The axis one-shots of a pad in digital mode never end; bits 6 and 7 are the second
  // stick's buttons, not pressed. The clock and the data come in on button 1 and 2.
  using namespace pc::game_port;
  return static_cast<uint8_t>(0xCF | (clock_ ? kButton1 : 0) | (data_ ? kButton2 : 0));
}

void ClockDataLines::Schedule(pc::Time due) {
  pending_ = m_.scheduler().At(due, [this, due] { Edge(due); });
}

void ClockDataLines::Edge(pc::Time due) {
  pending_ = 0;
  // The clock stops low, so a stream starts and goes on with a rising edge.
  const bool rising = !clock_;
  if (rising) {
    if (due - last_read_ > kIdleStop) {
      running_ = false;
      return;
    }
    data_ = NextBit();
    clock_ = true;
  } else {
    clock_ = false;
  }
  edges_++;
  Schedule(due + kHalfBit);
}

GamepadPro::Frame GamepadPro::FrameOf(const PadState& state) {
  const auto& buttons = state.buttons;
  // clang-format off
  return Frame{true,  true,    true,   true, true,
               false, buttons[0],    buttons[1],   buttons[2], buttons[3],
               false, buttons[4],    buttons[5],   buttons[6], buttons[7],
               false, buttons[8],    buttons[9],   state.up, state.down,
               false, state.right, state.left, false};
  // clang-format on
}

bool GamepadPro::NextBit() {
  if (position_ == 0) frame_ = FrameOf(state_);
  bool bit = frame_[position_];
  position_ = (position_ + 1) % kFrameBits;
  return bit;
}

}  // namespace devices
