#include "devices/analog_joystick.h"

#include "pc/game_port_bits.h"

namespace devices {

void AnalogJoystick::SetButton(int button, bool down) {
  if (button == 1 || button == 2) buttons_[button - 1] = down;
}

void AnalogJoystick::Trigger() {
  timed_x_ = x_;
  timed_y_ = y_;
  reads_ = 0;
}

uint8_t AnalogJoystick::Read() {
  reads_++;
  // Bits 2 and 3 belong to a second stick that is not there: its one-shots never end.
  uint8_t bits = 0xFC;
  if (reads_ <= timed_x_) bits |= pc::game_port::kAxisX;
  if (reads_ <= timed_y_) bits |= pc::game_port::kAxisY;
  if (buttons_[0]) bits &= ~pc::game_port::kButton1;
  if (buttons_[1]) bits &= ~pc::game_port::kButton2;
  return bits;
}

}  // namespace devices
