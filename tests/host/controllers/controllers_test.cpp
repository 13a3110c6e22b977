/*
 * Feeds hand-made joystick and evdev records through a pipe to a HostController and checks the
 * stick or pad state that comes out, then checks how environment variables put a controller on a
 * machine's game port. A device test gives the pipe's read end to a HostController, writes records
 * into the other end and calls Readable to have them taken in. The controller keeps its state
 * between calls, so the rows of a table build on the ones before and their order matters. The last
 * test goes from ConnectControllers through detection and a scripted press to the polled input
 * flag.
 */
#include "host/controllers/controllers.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/input.h>
#include <linux/joystick.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "devices/controller_verbs.h"
#include "devices/input_script.h"
#include "input/controller.h"
#include "input/events.h"
#include "input/joystick.h"
#include "pc/game_port.h"
#include "support/fake_host.h"
#include "support/fresh_machine.h"
#include "support/machine_fixture.h"

namespace {

using devices::AnalogJoystick;
using devices::PadState;
using host::HostController;
using host::InputApi;
using host::InputMap;

// The braces leave the time at zero. The fields are set by name because js_event declares value
// ahead of type and number, so a positional list in this order would mix them up.
js_event Js(uint8_t type, uint8_t number, int16_t value) {
  js_event e{};
  e.type = type;
  e.number = number;
  e.value = value;
  return e;
}
input_event Ev(uint16_t type, uint16_t code, int32_t value) {
  input_event e{};
  e.type = type;
  e.code = code;
  e.value = value;
  return e;
}

// A pipe standing in for the device: the test writes the driver's records into it.
class FakeDevice : public testing_support::MachineTest {
 protected:
  FakeDevice() {
    int fds[2];
    // EXPECT, not ASSERT: a fatal assertion returns from its function, which googletest does not
    // allow in a constructor.
    EXPECT_EQ(pipe(fds), 0);
    read_end_ = fds[0];
    write_end_ = fds[1];
  }
  // Closes the write end alone; read_end_ is handed to the HostController that each test makes.
  // That controller is a local of the test body, so it is gone before stick_ and pad_, to which it
  // holds pointers.
  ~FakeDevice() override {
    if (write_end_ >= 0) close(write_end_);
  }
  template <typename Record>
  void Send(const std::vector<Record>& records) {
    // The records queue up in the pipe, and the tests call Readable once for the whole batch, so
    // one call has to take in all that is waiting.
    for (const Record& r : records) SendBytes(&r, sizeof r);
  }
  // A failed ASSERT leaves only this helper, not the test that called it.
  void SendBytes(const void* p, size_t n) { ASSERT_EQ(write(write_end_, p, n), static_cast<ssize_t>(n)); }
  void Unplug() {
    close(write_end_);
    // Marks the end as closed, so that the destructor does not close the same number again.
    write_end_ = -1;
  }
  int read_end_ = -1;
  int write_end_ = -1;
  AnalogJoystick stick_;
  devices::GamepadPro pad_{machine_};
};

struct StickCase {
  const char* what;
  std::vector<js_event> events;
  // Positions run from 20 to 1980 about a centre of 1000, 980 to each side. An axis value of 16384
  // gives 16384 * 980 / 32767 = 490, hence 1490; 3000 gives 89 after rounding down, hence 1089.
  // Both -32767 and -32768 end at 20.
  uint32_t x, y;
  bool button1, button2;  // cancel, select
};
std::ostream& operator<<(std::ostream& os, const StickCase& c) { return os << c.what; }

TEST_F(FakeDevice, JoystickApiEventsMoveTheAnalogueStick) {
  // The driver sets this bit in the type of the records that report the opening state, so a reader
  // has to look past it to see an axis or a button.
  constexpr uint8_t kInit = JS_EVENT_INIT;
  const StickCase cases[] = {
      {"the state the driver sends on opening",
       {Js(kInit | JS_EVENT_AXIS, 0, 0), Js(kInit | JS_EVENT_AXIS, 1, 0), Js(kInit | JS_EVENT_BUTTON, 0, 0)},
       1000,
       1000,
       false,
       false},
      {"full left and up", {Js(JS_EVENT_AXIS, 0, -32767), Js(JS_EVENT_AXIS, 1, -32768)}, 20, 20, false, false},
      {"full right, half down", {Js(JS_EVENT_AXIS, 0, 32767), Js(JS_EVENT_AXIS, 1, 16384)}, 1980, 1490, false, false},
      {"the first button selects",
       {Js(JS_EVENT_AXIS, 0, 0), Js(JS_EVENT_AXIS, 1, 0), Js(JS_EVENT_BUTTON, 0, 1)},
       1000,
       1000,
       false,
       true},
      {"the second cancels", {Js(JS_EVENT_BUTTON, 0, 0), Js(JS_EVENT_BUTTON, 1, 1)}, 1000, 1000, true, false},
      {"other buttons do nothing", {Js(JS_EVENT_BUTTON, 1, 0), Js(JS_EVENT_BUTTON, 5, 1)}, 1000, 1000, false, false},
      // Axes 6 and 7 are the hat (the cross) of a common pad; it wins over the stick.
      {"the hat",
       {Js(JS_EVENT_AXIS, 0, 3000), Js(JS_EVENT_AXIS, 6, 32767), Js(JS_EVENT_AXIS, 7, -32767)},
       1980,
       20,
       false,
       false},
      {"the hat let go", {Js(JS_EVENT_AXIS, 6, 0), Js(JS_EVENT_AXIS, 7, 0)}, 1089, 1000, false, false},
      {"triggers and the other stick do nothing",
       {Js(JS_EVENT_AXIS, 0, 0), Js(JS_EVENT_AXIS, 2, 32767), Js(JS_EVENT_AXIS, 3, -32767), Js(JS_EVENT_AXIS, 9, 100)},
       1000,
       1000,
       false,
       false},
  };
  // One controller serves all rows. That is why "the hat let go" expects x at 1089: the stick's
  // 3000 from the row before still holds and shows again once the hat is centred. A row that needs
  // a button up has to release it itself.
  HostController input(read_end_, InputApi::kJoystick, InputMap::Default(), &stick_, nullptr);
  for (const StickCase& c : cases) {
    SCOPED_TRACE(c);
    Send(c.events);
    EXPECT_TRUE(input.Readable());
    EXPECT_EQ(stick_.x(), c.x);
    EXPECT_EQ(stick_.y(), c.y);
    EXPECT_EQ(stick_.button(1), c.button1);
    EXPECT_EQ(stick_.button(2), c.button2);
  }
}

TEST_F(FakeDevice, TheDriversButtonMapDecidesWhatAButtonIs) {
  InputMap map = InputMap::Default();
  // The index is the driver's button number and the entry is the key code. Number 1 therefore
  // means BTN_SOUTH, which selects, while under the default map number 1 cancels.
  map.button_codes = {BTN_EAST, BTN_SOUTH};  // a pad that numbers B before A
  // Axis 0 becomes the vertical hat, so its 32767 reads as down instead of moving the stick
  // sideways.
  map.axis_codes = {ABS_HAT0Y};
  HostController input(read_end_, InputApi::kJoystick, map, nullptr, &pad_);
  Send(std::vector{Js(JS_EVENT_BUTTON, 1, 1), Js(JS_EVENT_AXIS, 0, 32767)});
  EXPECT_TRUE(input.Readable());
  PadState want;
  want.buttons[6] = true;  // select
  want.down = true;
  EXPECT_EQ(pad_.state(), want);
}

TEST_F(FakeDevice, EvdevEventsDriveThePad) {
  InputMap map = InputMap::Default();
  // Each range is the minimum, the maximum and the value at opening. For 0 to 255 the centre is
  // 127.5 and half way to the right is about 191, so below 200 counts as right and 180 does not.
  map.ranges[ABS_X] = {0, 255, 128};
  map.ranges[ABS_Y] = {0, 255, 0};  // pushed up when opened
  map.ranges[ABS_HAT0X] = {-1, 1, 0};
  map.ranges[ABS_HAT0Y] = {-1, 1, 0};
  HostController input(read_end_, InputApi::kEvdev, map, nullptr, &pad_);
  PadState want;
  want.up = true;
  // No record has been sent yet: the up direction comes from the opening value of ABS_Y alone,
  // because evdev sends events only on changes.
  EXPECT_EQ(pad_.state(), want);

  struct Step {
    const char* what;
    std::vector<input_event> events;
    // Edits the expected state of the step before, so a step names just what differs. Whatever it
    // does not touch must have stayed as it was.
    std::function<void(PadState&)> change;
  };
  // Only the first step ends with SYN_REPORT, so the state has to follow without one. A key value
  // of 2 is autorepeat and counts as held. BTN_TR2 changes nothing, which is why the last step can
  // expect an empty state without releasing it.
  const Step steps[] = {
      {"stick centred, A",
       {Ev(EV_ABS, ABS_Y, 128), Ev(EV_KEY, BTN_SOUTH, 1), Ev(EV_SYN, SYN_REPORT, 0)},
       [](PadState& s) { s.up = false, s.buttons[6] = true; }},
      {"A repeating is still down, B",
       {Ev(EV_KEY, BTN_SOUTH, 2), Ev(EV_KEY, BTN_EAST, 1)},
       [](PadState& s) { s.buttons[3] = true; }},
      {"stick right past half", {Ev(EV_ABS, ABS_X, 200)}, [](PadState& s) { s.right = true; }},
      {"stick right, not yet half", {Ev(EV_ABS, ABS_X, 180)}, [](PadState& s) { s.right = false; }},
      {"hat left wins over the stick",
       {Ev(EV_ABS, ABS_X, 255), Ev(EV_ABS, ABS_HAT0X, -1)},
       [](PadState& s) { s.left = true; }},
      {"the cross's down button",
       {Ev(EV_ABS, ABS_HAT0X, 0), Ev(EV_ABS, ABS_X, 128), Ev(EV_KEY, BTN_DPAD_DOWN, 1)},
       [](PadState& s) { s.left = false, s.down = true; }},
      {"shoulder buttons and start",
       {Ev(EV_KEY, BTN_TL, 1), Ev(EV_KEY, BTN_START, 1), Ev(EV_KEY, BTN_TR2, 1)},
       [](PadState& s) { s.buttons[2] = s.buttons[7] = true; }},
      {"everything let go",
       {Ev(EV_KEY, BTN_SOUTH, 0), Ev(EV_KEY, BTN_EAST, 0), Ev(EV_KEY, BTN_DPAD_DOWN, 0), Ev(EV_KEY, BTN_TL, 0),
        Ev(EV_KEY, BTN_START, 0)},
       [](PadState& s) { s = PadState{}; }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    Send(step.events);
    EXPECT_TRUE(input.Readable());
    step.change(want);
    EXPECT_EQ(pad_.state(), want);
  }
}

TEST_F(FakeDevice, HalfARecordWaitsForTheRest) {
  HostController input(read_end_, InputApi::kEvdev, InputMap::Default(), nullptr, &pad_);
  input_event e = Ev(EV_KEY, BTN_EAST, 1);
  const auto* bytes = reinterpret_cast<const uint8_t*>(&e);
  // Ten bytes are less than one input_event, so the controller must keep them and join them to the
  // next read. Dropping them would put every later record out of step.
  SendBytes(bytes, 10);
  EXPECT_TRUE(input.Readable());
  EXPECT_FALSE(pad_.state().buttons[3]);
  // The pipe was opened without O_NONBLOCK, so this call would hang if Readable simply waited for
  // more bytes. An empty pipe is not an unplugged device and still gives true.
  EXPECT_TRUE(input.Readable());  // nothing more waiting: still there
  SendBytes(bytes + 10, sizeof e - 10);
  EXPECT_TRUE(input.Readable());
  EXPECT_TRUE(pad_.state().buttons[3]);
}

TEST_F(FakeDevice, AnUnpluggedDeviceLeavesTheControllerAtRest) {
  HostController input(read_end_, InputApi::kJoystick, InputMap::Default(), &stick_, nullptr);
  Send(std::vector{Js(JS_EVENT_AXIS, 0, -32767), Js(JS_EVENT_BUTTON, 0, 1)});
  EXPECT_TRUE(input.Readable());
  EXPECT_TRUE(stick_.button(2));
  Unplug();
  // With the write end closed a read finds the end of the file, which is what tells an unplugged
  // device from a quiet one. Stick and button were both active, so the checks below show that they
  // are let go and not frozen.
  EXPECT_FALSE(input.Readable());
  EXPECT_EQ(stick_.x(), AnalogJoystick::kRest);
  EXPECT_FALSE(stick_.button(2));
}

struct ConnectCase {
  std::map<std::string, std::string> env;
  // The whole message is compared, and a row with an error must also leave the game port empty.
  std::string error;    // empty: connected
  const char* plugged;  // "none", "stick" or "pad"
};
std::ostream& operator<<(std::ostream& os, const ConnectCase& c) {
  for (const auto& [k, v] : c.env) os << k << "=" << v << " ";
  return os;
}

TEST(ConnectControllers, TheEnvironmentSaysWhatIsOnTheGamePort) {
  const ConnectCase cases[] = {
      {{}, "", "none"},
      {{{"QUIVELAN_JOYSTICK", "none"}, {"QUIVELAN_GAMEPAD", ""}}, "", "none"},
      {{{"QUIVELAN_JOYSTICK", "sim"}}, "", "stick"},
      {{{"QUIVELAN_GAMEPAD", "sim"}, {"QUIVELAN_JOYSTICK", "none"}}, "", "pad"},
      {{{"QUIVELAN_JOYSTICK", "sim"}, {"QUIVELAN_GAMEPAD", "sim"}},
       "QUIVELAN_JOYSTICK=sim and QUIVELAN_GAMEPAD=sim: the game port takes one controller",
       "none"},
      {{{"QUIVELAN_JOYSTICK", "js0"}}, "QUIVELAN_JOYSTICK=js0: not none, sim or a device path", "none"},
      {{{"QUIVELAN_GAMEPAD", "Sim"}}, "QUIVELAN_GAMEPAD=Sim: not none, sim or a device path", "none"},
      {{{"QUIVELAN_JOYSTICK", "/nonexistent/js0"}},
       "QUIVELAN_JOYSTICK=/nonexistent/js0: No such file or directory",
       "none"},
      {{{"QUIVELAN_GAMEPAD", "/dev/null"}}, "QUIVELAN_GAMEPAD=/dev/null: not a joystick or input event device", "none"},
  };
  for (const ConnectCase& c : cases) {
    SCOPED_TRACE(c);
    testing_support::FakeHost host;
    pc::Machine machine(&host);
    host::Controllers controllers;
    // Gives null for a name that is not set, as getenv does. An unset variable and an empty one
    // both count as none.
    std::string error = host::ConnectControllers(machine, controllers, [&](const char* name) -> const char* {
      auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    });
    EXPECT_EQ(error, c.error);
    std::string plugged = c.plugged;
    pc::GamePortDevice* device = machine.game_port().device();
    EXPECT_EQ(device != nullptr, plugged != "none");
    // The test for a device comes first because with nothing plugged in both pointers can be null,
    // and comparing them alone would pass for a stick.
    EXPECT_EQ(device && device == controllers.joystick.get(), plugged == "stick");
    EXPECT_EQ(device && device == controllers.gamepad.get(), plugged == "pad");
    // No row opens a real device, so there is nothing to read from; a simulated controller needs
    // no reader either.
    EXPECT_EQ(controllers.input, nullptr);
  }
}

TEST(ConnectControllers, ReadsTheProcessEnvironment) {
  testing_support::FakeHost host;
  pc::Machine machine(&host);
  host::Controllers controllers;
  ASSERT_EQ(setenv("QUIVELAN_GAMEPAD", "sim", 1), 0);
  // A value left in the caller's environment could clash with the simulated pad, as the port takes
  // one controller.
  unsetenv("QUIVELAN_JOYSTICK");
  std::string error = host::ConnectControllers(machine, controllers);
  // Cleared before the checks, so that a failing ASSERT cannot leave the variable set for later
  // tests.
  unsetenv("QUIVELAN_GAMEPAD");
  EXPECT_EQ(error, "");
  ASSERT_NE(controllers.gamepad, nullptr);
  EXPECT_EQ(machine.game_port().device(), controllers.gamepad.get());
}

struct SimCase {
  const char* variable;
  const char* line;
  devices::ScriptVerb verb;
  std::vector<std::string> args;
};
std::ostream& operator<<(std::ostream& os, const SimCase& c) { return os << c.variable << "=sim"; }

TEST(ConnectControllers, ASimulatedControllerIsFoundAtStartUpAndScriptsPressIt) {
  const SimCase cases[] = {
      {"QUIVELAN_JOYSTICK", "  Joystick detected.\n", devices::JoyButtonVerb, {"2", "down"}},
      {"QUIVELAN_GAMEPAD", "  Gravis Gamepad Pro detected.\n", devices::PadVerb, {"select", "down"}},
  };
  for (const SimCase& c : cases) {
    SCOPED_TRACE(c);
    testing_support::FreshMachine rig;
    host::Controllers controllers;
    std::string variable = c.variable;
    ASSERT_EQ(host::ConnectControllers(rig.machine, controllers,
                                       [&](const char* name) { return name == variable ? "sim" : nullptr; }),
              "");
    DetectJoystick();
    // Both detection calls run whichever controller is in, and the console must then hold exactly
    // the one line for it.
    ProbeControllers(true);
    EXPECT_EQ(rig.host.console, c.line);
    ASSERT_EQ(c.verb(rig.machine, c.args, nullptr), "");
    int selects = 0;
    // The button stays down through all three polls, yet InputSelect may be set in just one of
    // them: holding it must not select again.
    for (int turn = 0; turn < 3; turn++) {
      PollController();
      selects += InputSelect;
    }
    EXPECT_EQ(selects, 1);
  }
}

}  // namespace
