/*
 * Puts simulated sticks and pads in the machine's game port and checks what polling makes of them.
 * A poll turns the device's readings into held states in ControllerState and into events for new
 * presses, and the helpers print both as strings of digits. These results and the two Present
 * flags are globals, so what a poll reports depends on the poll before it, and the order inside a
 * sequence is part of the test. Detection comes before polling: the tests either run it or set the
 * flags by hand.
 */
#include "input/controller.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/settings.h"
#include "devices/analog_joystick.h"
#include "devices/gamepad_pro.h"
#include "input/events.h"
#include "input/joystick.h"
#include "pc/game_port.h"
#include "support/fresh_machine.h"
#include "support/machine_fixture.h"

namespace {

using devices::AnalogJoystick;
using devices::GamepadPro;
using testing_support::FreshMachine;
using testing_support::MachineTest;

// The four events as "Up Down Cancel Select", e.g. "0001".
std::string Events() {
  // Adding to '0' gives a digit only for 0 to 9, so a flag holding a port bit such as 16 would not
  // pass for a 1.
  std::string s;
  for (uint8_t v : {InputUp, InputDown, InputCancel, InputSelect}) s += static_cast<char>('0' + v);
  return s;
}
// The four directions as "Up Down Left Right".
std::string Directions() {
  std::string s;
  for (uint8_t v : {ControllerState.Up, ControllerState.Down, ControllerState.Left, ControllerState.Right}) {
    s += static_cast<char>('0' + v);
  }
  return s;
}

// The first four fields are set on the stick before the poll; the two strings are what must be
// seen after it.
struct StickPoll {
  uint32_t x, y;
  bool button1, button2;
  const char* directions;  // held after the poll
  const char* events;      // set by the poll
};
struct StickSequence {
  const char* name;
  std::vector<StickPoll> polls;
};
std::ostream& operator<<(std::ostream& os, const StickSequence& s) { return os << s.name; }

constexpr uint32_t kRest = AnalogJoystick::kRest;  // limits 500 and 1500

TEST(PollControllerJoystick, HeldStatesBecomeOneEventPerPress) {
  // An event needs a change since the last poll: going straight from up to down counts as a new
  // press, while holding does not. The axes are judged apart, so x at 0 does not hide up at y =
  // 100. A time-out, 65536, lies above the upper limit and so reads as down and right.
  const StickSequence sequences[] = {
      {"select pressed, held, released, pressed",
       {{kRest, kRest, false, true, "0000", "0001"},
        {kRest, kRest, false, true, "0000", "0000"},
        {kRest, kRest, false, false, "0000", "0000"},
        {kRest, kRest, false, true, "0000", "0001"}}},
      {"cancel and select in one poll",
       {{kRest, kRest, true, true, "0000", "0011"},
        {kRest, kRest, true, false, "0000", "0000"},
        {kRest, kRest, false, false, "0000", "0000"},
        {kRest, kRest, true, false, "0000", "0010"}}},
      {"up, held, then straight to down, then up again after the centre",
       {{kRest, 100, false, false, "1000", "1000"},
        {kRest, 100, false, false, "1000", "0000"},
        {kRest, 1900, false, false, "0100", "0100"},
        {kRest, kRest, false, false, "0000", "0000"},
        {kRest, 100, false, false, "1000", "1000"}}},
      {"left and right are held states only",
       {{100, kRest, false, false, "0010", "0000"}, {1900, kRest, false, false, "0001", "0000"}}},
      {"the limits are strict",
       {{499, 499, false, false, "1010", "1000"},
        {500, 500, false, false, "0000", "0000"},
        {1500, 1500, false, false, "0000", "0000"},
        {1501, 1501, false, false, "0101", "0100"}}},
      {"a reading of 0 is no direction",
       {{0, 0, false, false, "0000", "0000"}, {0, 100, false, false, "1000", "1000"}}},
      {"a time-out reads as down and right, buttons released", {{65536, 65536, true, true, "0101", "0100"}}},
  };
  for (const StickSequence& seq : sequences) {
    SCOPED_TRACE(seq);
    // A new machine for each sequence, because held states must not carry over: the first sequence
    // ends with select held, and the second expects a select event on its first poll.
    FreshMachine rig;
    AnalogJoystick stick;
    rig.machine.game_port().Plug(&stick);
    DetectJoystick();
    ASSERT_EQ(JoystickPresent, 1);
    int n = 0;
    for (const StickPoll& p : seq.polls) {
      SCOPED_TRACE("poll " + std::to_string(++n));
      stick.SetAxes(p.x, p.y);
      stick.SetButton(1, p.button1);
      stick.SetButton(2, p.button2);
      PollController();
      EXPECT_EQ(Directions(), p.directions);
      EXPECT_EQ(Events(), p.events);
      // 65535 is the largest count that fits in 16 bits. Past it on either axis, both buttons are
      // expected as released even when the stick holds them.
      bool timed_out = p.x > 65535 || p.y > 65535;
      // The buttons are kept as the port's bits, which consumers test for nonzero.
      EXPECT_EQ(ControllerState.Button4, p.button1 && !timed_out ? 16 : 0);
      // Stick button 2 lands in Button7 and button 1 in Button4, the fields that also carry select
      // and cancel from a pad.
      EXPECT_EQ(ControllerState.Button7, p.button2 && !timed_out ? 32 : 0);
    }
  }
}

class PollControllerPad : public MachineTest {
 protected:
  // Both flags are set by hand in place of detection, to the values it gives for a pad. The pad
  // member is already built when this body runs, so its address can be plugged.
  PollControllerPad() {
    machine_.game_port().Plug(&pad_);
    GamepadPresent = 1;
    JoystickPresent = 1;
  }
  GamepadPro pad_{machine_};
};

TEST_F(PollControllerPad, APadThatStopsSendingKeepsItsLastStateAndGivesNoEvent) {
  pad_.state().buttons[6] = true;  // select
  pad_.state().right = true;
  PollController();
  EXPECT_EQ(Events(), "0001");
  EXPECT_EQ(ControllerState.Right, 1);
  PollController();
  EXPECT_EQ(Events(), "0000");
  machine_.game_port().Plug(nullptr);
  PollController();
  EXPECT_EQ(Events(), "0000");
  // Select still counts as held while the pad is away, so it must be seen released below before a
  // press can give an event again.
  EXPECT_EQ(ControllerState.Button7, 1);
  EXPECT_EQ(ControllerState.Right, 1);
  // Back again with select released and then pressed: one new event.
  pad_.state().buttons[6] = false;
  machine_.game_port().Plug(&pad_);
  PollController();
  EXPECT_EQ(ControllerState.Button7, 0);
  pad_.state().buttons[6] = true;
  int selects = 0;
  // The sum over four polls with select held must be 1, whichever poll reports the press.
  for (int i = 0; i < 4; i++) {
    PollController();
    selects += InputSelect;
  }
  EXPECT_EQ(selects, 1);
}

TEST_F(PollControllerPad, PadDirectionsAndButtonsGiveTheirEvents) {
  pad_.state().up = true;
  pad_.state().buttons[3] = true;  // cancel
  PollController();
  EXPECT_EQ(Events(), "1010");
  // Releases up and cancel together, so the next poll sees only down.
  pad_.state() = {};
  pad_.state().down = true;
  PollController();
  // The second poll shows that the direction stays held after the poll that reported its press.
  PollController();
  EXPECT_EQ(ControllerState.Down, 1);
  EXPECT_EQ(ControllerState.Up, 0);
}

struct ProbeCase {
  const char* attached;  // "none", "stick" or "pad"
  bool use_gamepad;
  const char* line;
  uint8_t gamepad_present, joystick_present;
};
std::ostream& operator<<(std::ostream& os, const ProbeCase& c) {
  return os << c.attached << (c.use_gamepad ? " with /GPP" : "");
}

TEST(ProbeControllers, StartUpSaysWhichControllerTheMenusWillUse) {
  // A pad is found only with the switch, and the switch does not keep a stick from being found. A
  // found pad sets both flags, which is why the menu turn below can test JoystickPresent alone.
  const ProbeCase cases[] = {
      {"none", false, "  No joystick found.\n", 0, 0},         {"none", true, "  No joystick found.\n", 0, 0},
      {"stick", false, "  Joystick detected.\n", 0, 1},        {"stick", true, "  Joystick detected.\n", 0, 1},
      {"pad", false, "  No joystick found.\n", 0, 0},  // its axes never answer the probe
      {"pad", true, "  Gravis Gamepad Pro detected.\n", 1, 1},
  };
  for (const ProbeCase& c : cases) {
    SCOPED_TRACE(c);
    FreshMachine rig;
    AnalogJoystick stick;
    GamepadPro pad(rig.machine);
    // A std::string, so that == compares the text and not two pointers.
    std::string attached = c.attached;
    if (attached == "stick") rig.machine.game_port().Plug(&stick);
    if (attached == "pad") rig.machine.game_port().Plug(&pad);
    DetectJoystick();
    ProbeControllers(c.use_gamepad);
    // Compares the whole console, so exactly one line may be printed.
    EXPECT_EQ(rig.host.console, c.line);
    EXPECT_EQ(GamepadPresent, c.gamepad_present);
    EXPECT_EQ(JoystickPresent, c.joystick_present);

    // A menu's turn afterwards, with select held on whatever is there: only a
    // controller found at start-up is ever polled.
    stick.SetButton(2, true);
    pad.state().buttons[6] = true;
    int selects = 0;
    for (int turn = 0; turn < 3; turn++) {
      PollKeyboard();
      if (JoystickPresent) PollController();
      selects += InputSelect;
    }
    // Three turns with select held make one event for a controller that was found, and none for
    // the pad left out for want of the switch.
    EXPECT_EQ(selects, attached != "none" ? c.joystick_present : 0);
    if (!JoystickPresent) {
      EXPECT_EQ(Events(), "0000");
      EXPECT_EQ(Directions(), "0000");
      EXPECT_EQ(ControllerState.Button7, 0);
    }
  }
}

}  // namespace
