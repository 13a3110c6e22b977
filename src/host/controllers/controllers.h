// What is plugged into the game port, from QUIVELAN_JOYSTICK and QUIVELAN_GAMEPAD:
// `none` (the default), `sim` (a simulated controller at rest, which scripts move), or
// a Linux input device (/dev/input/jsN, /dev/input/eventN) whose sticks and buttons
// move the model, so that a USB gamepad works in the menus.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "devices/analog_joystick.h"
#include "devices/gamepad_pro.h"
#include "host/environment.h"

namespace pc {
class Machine;
}

namespace host {

// How the device speaks: the joystick API's 8-byte events, or evdev's input_event.
enum class InputApi { kJoystick, kEvdev };

// Which event codes the device's numbers stand for, and the ranges of its axes.
struct InputMap {
  std::vector<uint16_t> axis_codes;    // joystick API: axis number -> ABS_ code
  std::vector<uint16_t> button_codes;  // joystick API: button number -> BTN_ code
  struct Range {
    int32_t min = -32767, max = 32767;
    int32_t value = 0;  // where it stood when the device was opened
  };
  std::array<Range, 0x40> ranges{};  // evdev: by ABS_ code
  // What the joystick API reports when its mapping cannot be asked for: the usual
  // order of a gamepad's axes, and button numbers as the first joystick buttons.
  static InputMap Default();
};

// A host input device driving a model on the game port. The host's poll loop watches
// fd() and calls Readable() whenever it can be read.
class HostController {
 public:
  // Takes over `fd` (and makes it non-blocking); drives exactly one of the two models.
  HostController(int fd, InputApi api, InputMap map, devices::AnalogJoystick* stick, devices::GamepadPro* pad);
  ~HostController();
  HostController(const HostController&) = delete;
  HostController& operator=(const HostController&) = delete;

  int fd() const { return fd_; }
  // Takes every event waiting. False when the device has gone (unplugged): the model
  // is left at rest and the fd needs watching no more.
  bool Readable();

 private:
  void Event(uint16_t type, uint16_t code, int32_t value);
  void Axis(uint16_t code, int32_t value);
  void Key(uint16_t code, bool down);
  void Release();
  void Update();

  int fd_;
  InputApi api_;
  InputMap map_;
  devices::AnalogJoystick* stick_;
  devices::GamepadPro* pad_;
  std::array<uint8_t, 24 * 64> buffer_{};
  size_t have_ = 0;
  // On a scale of -32767 .. 32767 (left and up negative), hats as -1, 0, 1.
  int32_t stick_x_ = 0, stick_y_ = 0;
  int hat_x_ = 0, hat_y_ = 0;
  bool dpad_up_ = false, dpad_down_ = false, dpad_left_ = false, dpad_right_ = false;
  std::array<bool, 16> buttons_{};  // by host button number, see controllers.cpp
};

// What ConnectControllers built; it must live as long as the machine uses it.
struct Controllers {
  std::unique_ptr<devices::AnalogJoystick> joystick;
  std::unique_ptr<devices::GamepadPro> gamepad;
  std::unique_ptr<HostController> input;  // set when a host device drives the model
};

// Reads the two variables through `env`, builds what they name and plugs it into the
// machine's game port. On failure nothing is plugged and the result is one line naming
// the variable, its value and the reason (the caller ends with exit code 2); empty
// when all is well.
std::string ConnectControllers(pc::Machine& machine, Controllers& out, const Environment& env);
// The same from the process's environment.
std::string ConnectControllers(pc::Machine& machine, Controllers& out);

}  // namespace host
