// A plain analogue joystick on the game port: two potentiometers that set how long the
// port's one-shots stay high after a trigger, and two buttons that pull their bits low.
#pragma once

#include <cstdint>

#include "pc/game_port.h"

namespace devices {

class AnalogJoystick : public pc::GamePortDevice {
 public:
  // Positions are counted in port reads, so a position reads the same on any host. A
  // stick at rest reads kRest; kMin and kMax are its travel.
  static constexpr uint32_t kRest = 1000;
  static constexpr uint32_t kMin = 20;
  static constexpr uint32_t kMax = 1980;

  // Takes effect at the next trigger, as a pot moved during a measurement would.
  void SetAxes(uint32_t x, uint32_t y) {
    x_ = x;
    y_ = y;
  }
  void SetButton(int button, bool down);  // button 1 or 2
  uint32_t x() const { return x_; }
  uint32_t y() const { return y_; }
  bool button(int button) const { return buttons_[button == 2 ? 1 : 0]; }

  void Trigger() override;
  uint8_t Read() override;

 private:
  uint32_t x_ = kRest, y_ = kRest;
  uint32_t timed_x_ = 0, timed_y_ = 0;  // the positions when the one-shots fired
  uint64_t reads_ = 0;                  // since then
  bool buttons_[2] = {false, false};
};

}  // namespace devices
