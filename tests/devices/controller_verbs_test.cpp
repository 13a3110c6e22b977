/*
 * Runs the script verbs that move a simulated joystick or gamepad, and checks the error text they
 * return and the state they leave in the device. Run plugs the wanted device into the game port,
 * calls the verb and hands back its error, empty on success. One test goes through calls that must
 * be refused, the other through calls that must work.
 */
#include "devices/controller_verbs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/analog_joystick.h"
#include "devices/gamepad_pro.h"
#include "devices/input_script.h"
#include "pc/game_port.h"
#include "support/machine_fixture.h"

namespace {

using devices::AnalogJoystick;
using devices::GamepadPro;
using devices::PadState;

// One call of a verb. The verb itself is a function, so verb_name is carried along for failure
// messages.
struct VerbCase {
  const char* attached;  // "stick", "pad" or "none"
  devices::ScriptVerb verb;
  const char* verb_name;
  std::vector<std::string> args;
  std::string error;  // start of the error text; empty for none
};
std::ostream& operator<<(std::ostream& os, const VerbCase& c) {
  os << c.attached << ": " << c.verb_name;
  for (const auto& a : c.args) os << ' ' << a;
  return os;
}

class ControllerVerbsTest : public testing_support::MachineTest {
 protected:
  // Plugs the device anew on each call, so a case does not depend on the one before. The devices
  // are members of the fixture, and what a verb sets in them lasts from call to call within a
  // test.
  std::string Run(const VerbCase& c) {
    std::string attached = c.attached;
    machine_.game_port().Plug(attached == "stick" ? static_cast<pc::GamePortDevice*>(&stick_)
                              : attached == "pad" ? &pad_
                                                  : nullptr);
    // A value the verb has to leave alone; a verb that asked the script to wait would overwrite
    // it.
    int64_t wait = -1;
    std::string error = c.verb(machine_, c.args, &wait);
    EXPECT_EQ(wait, -1);  // none of them holds the script up
    return error;
  }
  AnalogJoystick stick_;
  // Takes the machine of the base class, which is built before the members declared here.
  GamepadPro pad_{machine_};
};

TEST_F(ControllerVerbsTest, WrongWordsAndMissingDevicesAreRefused) {
  using devices::JoyButtonVerb;
  using devices::JoyVerb;
  using devices::PadVerb;
  const VerbCase cases[] = {
      {"stick", JoyVerb, "joy", {"300"}, "joy: want X Y"},
      {"stick", JoyVerb, "joy", {"300", "x"}, "joy: want X Y"},
      {"stick", JoyVerb, "joy", {"-1", "5"}, "joy: want X Y"},
      {"stick", JoyVerb, "joy", {"65537", "5"}, "joy: want X Y"},
      {"pad", JoyVerb, "joy", {"300", "5"}, "joy: no joystick"},
      {"none", JoyVerb, "joy", {"300", "5"}, "joy: no joystick"},
      {"stick", JoyButtonVerb, "joy-button", {"3", "down"}, "joy-button: want"},
      {"stick", JoyButtonVerb, "joy-button", {"0", "down"}, "joy-button: want"},
      {"stick", JoyButtonVerb, "joy-button", {"1", "pressed"}, "joy-button: want"},
      {"pad", JoyButtonVerb, "joy-button", {"1", "down"}, "joy-button: no joystick"},
      {"pad", PadVerb, "pad", {"button11", "down"}, "pad: want"},
      {"pad", PadVerb, "pad", {"button0", "down"}, "pad: want"},
      {"pad", PadVerb, "pad", {"button", "down"}, "pad: want"},
      {"pad", PadVerb, "pad", {"start", "down"}, "pad: want"},
      {"pad", PadVerb, "pad", {"select"}, "pad: want"},
      {"stick", PadVerb, "pad", {"select", "down"}, "pad: no GamePad Pro"},
  };
  for (const VerbCase& c : cases) {
    SCOPED_TRACE(c);
    std::string error = Run(c);
    // Compares just the start, so the rest of the usage text can change without breaking the test.
    EXPECT_EQ(error.substr(0, c.error.size()), c.error);
  }
  // Nothing refused changed anything.
  EXPECT_EQ(stick_.x(), AnalogJoystick::kRest);
  // One refused row names button 1 with a bad word for its state, so a verb that acted before it
  // had checked all its words would show here.
  EXPECT_FALSE(stick_.button(1));
  EXPECT_EQ(pad_.state(), PadState{});
}

TEST_F(ControllerVerbsTest, VerbsMoveAndPressTheSimulatedControllers) {
  // 65536 is the highest position accepted; 65537 is refused in the test above.
  EXPECT_EQ(Run({"stick", devices::JoyVerb, "joy", {"300", "65536"}, ""}), "");
  EXPECT_EQ(stick_.x(), 300u);
  EXPECT_EQ(stick_.y(), 65536u);
  EXPECT_EQ(Run({"stick", devices::JoyButtonVerb, "joy-button", {"2", "down"}, ""}), "");
  EXPECT_TRUE(stick_.button(2));
  EXPECT_FALSE(stick_.button(1));
  EXPECT_EQ(Run({"stick", devices::JoyButtonVerb, "joy-button", {"2", "up"}, ""}), "");
  EXPECT_FALSE(stick_.button(2));

  // Gathers the state expected so far. Numbered buttons sit at their number less one, so button10
  // is index 9, while select and cancel are other names for indexes 6 and 3.
  PadState want;
  const std::pair<const char*, bool*> names[] = {
      {"select", &want.buttons[6]},  {"cancel", &want.buttons[3]},   {"up", &want.up},
      {"down", &want.down},          {"left", &want.left},           {"right", &want.right},
      {"button1", &want.buttons[0]}, {"button10", &want.buttons[9]},
  };
  for (const auto& [name, field] : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Run({"pad", devices::PadVerb, "pad", {name, "down"}, ""}), "");
    *field = true;
    // The whole state is compared after each press, so a verb that also set a wrong field, or let
    // go of an earlier button, fails at once.
    EXPECT_EQ(pad_.state(), want);
  }
  EXPECT_EQ(Run({"pad", devices::PadVerb, "pad", {"select", "up"}, ""}), "");
  want.buttons[6] = false;
  EXPECT_EQ(pad_.state(), want);
}

}  // namespace
