/*
 * Turns script words into changes of the controller on the machine's game port. Each verb parses
 * its words into locals, finds the plugged device by type, and then writes the stick's axes or
 * button or the pad's held state at once. A failed step returns an error text before the device is
 * changed, and the wait output is left untouched.
 */
#include "devices/controller_verbs.h"

#include <charconv>

#include "devices/analog_joystick.h"
#include "devices/gamepad_pro.h"
#include "pc/machine.h"

namespace devices {

namespace {

// Joystick positions beyond a 16-bit count are the time-out, which a stick with a
// broken pot gives; more than that reads the same.
constexpr uint32_t kLongestPosition = 65536;

// The whole word must be decimal digits: from_chars takes no sign or leading blank for an unsigned
// type, and p == end refuses a tail, so "10x", "-1" and "" fail. The value may have been written
// even on failure, when it is above max.
bool ParseNumber(const std::string& word, uint32_t max, uint32_t* value) {
  const char* end = word.data() + word.size();
  auto [p, ec] = std::from_chars(word.data(), end, *value);
  return ec == std::errc() && p == end && *value <= max;
}

bool ParseUpDown(const std::string& word, bool* down) {
  if (word != "down" && word != "up") return false;
  *down = word == "down";
  return true;
}

// Null both for an empty port and for a device of another type, so callers need one test.
template <typename Device>
Device* Plugged(pc::Machine& machine) {
  return dynamic_cast<Device*>(machine.game_port().device());
}

// The pad's held state a word names; null for a word that names none.
bool* PadField(PadState& state, const std::string& name) {
  // select and cancel share storage with button7 and button4, so releasing one name releases the
  // other.
  if (name == "select") return &state.buttons[6];
  if (name == "cancel") return &state.buttons[3];
  if (name == "up") return &state.up;
  if (name == "down") return &state.down;
  if (name == "left") return &state.left;
  if (name == "right") return &state.right;
  uint32_t n = 0;
  // button1 to button10 map to indexes 0 to 9; n >= 1 keeps "button0" from wrapping to a huge
  // index.
  if (name.rfind("button", 0) == 0 && ParseNumber(name.substr(6), 10, &n) && n >= 1) return &state.buttons[n - 1];
  return nullptr;
}

}  // namespace

std::string JoyVerb(pc::Machine& machine, const std::vector<std::string>& args, int64_t*) {
  uint32_t x = 0, y = 0;
  if (args.size() != 2 || !ParseNumber(args[0], kLongestPosition, &x) || !ParseNumber(args[1], kLongestPosition, &y))
    return "joy: want X Y, each 0 to 65536 port reads";
  AnalogJoystick* stick = Plugged<AnalogJoystick>(machine);
  if (!stick) return "joy: no joystick on the game port";
  stick->SetAxes(x, y);
  return "";
}

std::string JoyButtonVerb(pc::Machine& machine, const std::vector<std::string>& args, int64_t*) {
  uint32_t n = 0;
  bool down = false;
  if (args.size() != 2 || !ParseNumber(args[0], 2, &n) || n < 1 || !ParseUpDown(args[1], &down))
    return "joy-button: want 1|2 down|up";
  AnalogJoystick* stick = Plugged<AnalogJoystick>(machine);
  if (!stick) return "joy-button: no joystick on the game port";
  stick->SetButton(static_cast<int>(n), down);
  return "";
}

std::string PadVerb(pc::Machine& machine, const std::vector<std::string>& args, int64_t*) {
  const char* usage = "pad: want select|cancel|up|down|left|right|button1..button10 down|up";
  bool down = false;
  if (args.size() != 2 || !ParseUpDown(args[1], &down)) return usage;
  GamepadPro* pad = Plugged<GamepadPro>(machine);
  if (!pad) return "pad: no GamePad Pro on the game port";
  bool* field = PadField(pad->state(), args[0]);
  if (!field) return usage;
  *field = down;
  return "";
}

}  // namespace devices
