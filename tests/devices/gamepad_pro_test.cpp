/*
 * Holds inputs on a simulated digital pad and checks them at two levels: through DetectGamepad and
 * ReadGamepad, which leave their result in the global ControllerState, and as raw samples of port
 * 201h, where one bit is the clock and another the data. The pad's clock runs only while the port
 * is being read, so a test must sample once before it can expect edges. The analog stick is tested
 * without a machine, because its one-shots are measured in reads and not in time.
 */
#include "devices/gamepad_pro.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "devices/analog_joystick.h"
#include "input/events.h"
#include "input/gamepad.h"
#include "pc/game_port.h"
#include "support/fresh_machine.h"
#include "support/machine_fixture.h"

namespace {

using devices::AnalogJoystick;
using devices::ClockDataLines;
using devices::GamepadPro;
using devices::PadState;
using testing_support::FreshMachine;
using testing_support::MachineTest;

struct FieldCase {
  const char* name;
  std::function<void(PadState&)> hold;
  std::function<uint8_t()> field;
};
std::ostream& operator<<(std::ostream& os, const FieldCase& c) { return os << c.name; }

// Counts the nonzero bytes of the whole structure, so an input that also sets a foreign field
// shows up as 2. This relies on a held field being a single nonzero byte.
uint8_t HeldFields() {
  const auto* bytes = reinterpret_cast<const uint8_t*>(&ControllerState);
  uint8_t n = 0;
  for (size_t i = 0; i < sizeof ControllerState; i++) n += bytes[i] != 0;
  return n;
}

TEST(GamepadPro, EachHeldInputReachesItsOwnFieldThroughTheReceiver) {
  const FieldCase cases[] = {
      {"button 1", [](PadState& s) { s.buttons[0] = true; }, [] { return ControllerState.Button1; }},
      {"button 2", [](PadState& s) { s.buttons[1] = true; }, [] { return ControllerState.Button2; }},
      {"button 3", [](PadState& s) { s.buttons[2] = true; }, [] { return ControllerState.Button3; }},
      {"button 4", [](PadState& s) { s.buttons[3] = true; }, [] { return ControllerState.Button4; }},
      {"button 5", [](PadState& s) { s.buttons[4] = true; }, [] { return ControllerState.Button5; }},
      {"button 6", [](PadState& s) { s.buttons[5] = true; }, [] { return ControllerState.Button6; }},
      {"button 7", [](PadState& s) { s.buttons[6] = true; }, [] { return ControllerState.Button7; }},
      {"button 8", [](PadState& s) { s.buttons[7] = true; }, [] { return ControllerState.Button8; }},
      {"button 9", [](PadState& s) { s.buttons[8] = true; }, [] { return ControllerState.Button9; }},
      {"button 10", [](PadState& s) { s.buttons[9] = true; }, [] { return ControllerState.Button10; }},
      {"up", [](PadState& s) { s.up = true; }, [] { return ControllerState.Up; }},
      {"down", [](PadState& s) { s.down = true; }, [] { return ControllerState.Down; }},
      {"left", [](PadState& s) { s.left = true; }, [] { return ControllerState.Left; }},
      {"right", [](PadState& s) { s.right = true; }, [] { return ControllerState.Right; }},
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(c);
    // A new machine for each case, so no state carries over. The pad is declared after it and is
    // therefore destroyed first, while its machine still exists.
    FreshMachine rig;
    GamepadPro pad(rig.machine);
    rig.machine.game_port().Plug(&pad);
    c.hold(pad.state());
    EXPECT_TRUE(DetectGamepad());
    ReadGamepad();
    EXPECT_EQ(c.field(), 1);
    EXPECT_EQ(HeldFields(), 1);
  }
  // Everything at once, left and right together included: still one clean sync run.
  FreshMachine rig;
  GamepadPro pad(rig.machine);
  rig.machine.game_port().Plug(&pad);
  for (const FieldCase& c : cases) c.hold(pad.state());
  // Ten buttons and four directions make 14 fields; repeating the read shows that one frame does
  // not upset the next.
  for (int i = 0; i < 5; i++) {
    EXPECT_TRUE(DetectGamepad());
    ReadGamepad();
    EXPECT_EQ(HeldFields(), 14);
  }
}

class GamepadProLines : public MachineTest {
 protected:
  GamepadProLines() { machine_.game_port().Plug(&pad_); }
  uint8_t Sample() { return machine_.game_port().In(0x201); }
  // Built after the base class's machine_, which it needs, and before the constructor body that
  // plugs it in.
  GamepadPro pad_{machine_};
};

TEST_F(GamepadProLines, DataChangesOnlyWithTheRisingClock) {
  pad_.state().buttons = {true, false, true, true, false, false, true, false, true, true};
  pad_.state().left = true;
  // This first read also starts the clock.
  uint8_t last = Sample();
  int falling = 0;
  for (int i = 0; i < 2000; i++) {
    machine_.RunUntil(machine_.Now() + pc::Microseconds(10));
    uint8_t now = Sample();
    bool clock_was = last & 0x10, clock_is = now & 0x10;
    // Bit 5 is data and bit 4 the clock. Data may differ between two samples only if the clock
    // went from low to high in the same 10 us.
    if ((now & 0x20) != (last & 0x20)) {
      EXPECT_TRUE(!clock_was && clock_is) << "sample " << i;
    }
    falling += clock_was && !clock_is;
    EXPECT_EQ(now & 0x0F, 0x0F);  // the axis one-shots of a pad in digital mode never end
    last = now;
  }
  // 20 ms of samples, a bit every 200 us.
  EXPECT_NEAR(falling, 100, 1);
}

TEST_F(GamepadProLines, TheClockStopsWhileNobodyListensAndGoesOnWhenRead) {
  Sample();
  machine_.RunUntil(machine_.Now() + pc::Seconds(1));
  uint64_t stopped = pad_.edges();
  // The idle time divided by the half bit is the number of edges that fit before the stop; the 2
  // allows for edges at either end.
  EXPECT_LE(stopped, static_cast<uint64_t>(ClockDataLines::kIdleStop.ns / ClockDataLines::kHalfBit.ns + 2));
  machine_.RunUntil(machine_.Now() + pc::Seconds(1));
  EXPECT_EQ(pad_.edges(), stopped);
  // The stream goes on, and a frame is read as usual.
  pad_.state().down = true;
  ReadGamepad();
  EXPECT_GT(pad_.edges(), stopped);
  EXPECT_EQ(ControllerState.Down, 1);
}

TEST_F(GamepadProLines, ADestroyedPadLeavesNothingBehind) {
  {
    GamepadPro other(machine_);
    // Takes the place of the fixture's pad_, which does not come back when this one is destroyed:
    // the port is then empty.
    machine_.game_port().Plug(&other);
    machine_.game_port().In(0x201);  // starts its clock
  }
  EXPECT_EQ(machine_.game_port().device(), nullptr);
  machine_.RunUntil(machine_.Now() + pc::Milliseconds(5));  // no edge of the dead pad runs
}

TEST(AnalogJoystick, AxesAreReadsAfterTheTriggerAndLatchedByIt) {
  AnalogJoystick stick;
  EXPECT_EQ(stick.Read() & 0x0F, 0x0C);  // never fired: both one-shots low
  stick.SetAxes(3, 1);
  stick.SetButton(2, true);
  stick.Trigger();
  // An axis bit stays high for as many reads as its position. With 3 and 1 the four reads give 3,
  // 1, 1, 0 in the low bits: the second axis drops after one read, the first after three.
  uint8_t first = stick.Read();
  stick.SetAxes(0, 0);  // moved during the measurement: counts from the next trigger
  uint8_t second = stick.Read();
  uint8_t third = stick.Read();
  uint8_t fourth = stick.Read();
  EXPECT_EQ(first & 0x03, 0x03);
  EXPECT_EQ(second & 0x03, 0x01);
  EXPECT_EQ(third & 0x03, 0x01);
  EXPECT_EQ(fourth & 0x03, 0x00);
  EXPECT_EQ(fourth & 0xF0, 0xD0);  // button 2 pulls bit 5 low; the second stick's bits stay high
  stick.Trigger();
  EXPECT_EQ(stick.Read() & 0x03, 0x00);
}

}  // namespace
