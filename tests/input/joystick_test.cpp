#include "input/joystick.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <vector>

#include "devices/analog_joystick.h"
#include "input/events.h"
#include "pc/game_port.h"
#include "support/machine_fixture.h"

namespace {

using devices::AnalogJoystick;
using testing_support::MachineTest;

// A game port whose value at each read after a trigger a test gives, recording whether
// interrupts were enabled at every read.
class ScriptedPort : public pc::GamePortDevice {
 public:
  ScriptedPort(pc::Machine& m, std::function<uint8_t(int trigger, uint64_t read)> value) : m_(m), value_(value) {}
  void Trigger() override {
    triggers++;
    read_ = 0;
  }
  uint8_t Read() override {
    if (m_.interrupts_enabled()) reads_with_interrupts_on++;
    return value_(triggers, ++read_);
  }
  int triggers = 0;
  uint64_t reads_with_interrupts_on = 0;

 private:
  pc::Machine& m_;
  std::function<uint8_t(int, uint64_t)> value_;
  uint64_t read_ = 0;
};

class JoystickTest : public MachineTest {
 protected:
  void Plug(pc::GamePortDevice* d) { machine_.game_port().Plug(d); }
  AnalogJoystick stick_;
};

struct ReadCase {
  uint32_t x, y;
  bool button1, button2;
  uint16_t want_x, want_y;
  uint8_t want_b1, want_b2;
};
std::ostream& operator<<(std::ostream& os, const ReadCase& c) {
  return os << "stick at " << c.x << "," << c.y << " buttons " << c.button1 << c.button2;
}

TEST_F(JoystickTest, ReadingsCountTheReadsEachAxisStaysHigh) {
  const ReadCase cases[] = {
      {0, 0, true, false, 0, 0, 16, 0},  // both bits already 0 in the first read
      {0, 0, false, true, 0, 0, 0, 32},
      {300, 1200, false, false, 300, 1200, 0, 0},  // X ends first and stops counting
      {1200, 300, true, true, 1200, 300, 16, 32},  // Y ends first
      {1, 0, false, false, 1, 0, 0, 0},
      {65535, 7, false, false, 65535, 7, 0, 0},    // the longest reading that is not a time-out
      {65536, 7, true, true, 65535, 65535, 0, 0},  // X passes 16 bits: time-out, buttons released
      {7, 65536, true, false, 65535, 65535, 0, 0},
      {70000, 90000, false, true, 65535, 65535, 0, 0},
  };
  Plug(&stick_);
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c);
    stick_.SetAxes(c.x, c.y);
    stick_.SetButton(1, c.button1);
    stick_.SetButton(2, c.button2);
    ReadJoystick();
    EXPECT_EQ(JoystickX, c.want_x);
    EXPECT_EQ(JoystickY, c.want_y);
    EXPECT_EQ(JoystickButton1, c.want_b1);
    EXPECT_EQ(JoystickButton2, c.want_b2);
  }
}

TEST_F(JoystickTest, NothingAttachedTimesOutAfter65536Reads) {
  JoystickX = JoystickY = 123;
  JoystickButton1 = 16;
  ReadJoystick();
  EXPECT_EQ(machine_.game_port().reads(), 65536u);
  EXPECT_EQ(JoystickX, 65535);
  EXPECT_EQ(JoystickY, 65535);
  EXPECT_EQ(JoystickButton1, 0);
  EXPECT_EQ(JoystickButton2, 0);
}

TEST_F(JoystickTest, ButtonsComeFromTheReadThatEndedTheMeasurement) {
  // Button 1 is down until read 10, button 2 only from read 10, the read in which both
  // axes are seen low.
  ScriptedPort port(machine_, [](int, uint64_t read) -> uint8_t { return read < 10 ? 0xEF : 0xDC; });
  Plug(&port);
  ReadJoystick();
  EXPECT_EQ(JoystickX, 9);
  EXPECT_EQ(JoystickY, 9);
  EXPECT_EQ(JoystickButton1, 0);
  EXPECT_EQ(JoystickButton2, 32);
}

TEST_F(JoystickTest, InterruptsAreOffForTheWholeMeasurementAndOnAfter) {
  for (bool timing_out : {false, true}) {
    SCOPED_TRACE(timing_out ? "time-out" : "stick");
    ScriptedPort port(machine_,
                      [timing_out](int, uint64_t read) -> uint8_t { return timing_out || read < 500 ? 0xFF : 0xFC; });
    Plug(&port);
    uint32_t ticks = machine_.BiosTicks();
    ReadJoystick();
    EXPECT_EQ(port.triggers, 1);
    EXPECT_EQ(port.reads_with_interrupts_on, 0u);
    EXPECT_TRUE(machine_.interrupts_enabled());
    // The tick that fell during the 65 ms of a time-out waited and came after it.
    if (timing_out) {
      EXPECT_EQ(machine_.BiosTicks() - ticks, 1u);
    }
    Plug(nullptr);
  }
}

struct CalibrationCase {
  uint32_t x, y;
  uint16_t left, right, up, down;
};
std::ostream& operator<<(std::ostream& os, const CalibrationCase& c) { return os << "rest at " << c.x << "," << c.y; }

TEST_F(JoystickTest, CalibrationPutsTheLimitsHalfTheRestingReadingEitherSide) {
  const CalibrationCase cases[] = {
      {1000, 1000, 500, 1500, 500, 1500},         {1001, 1001, 501, 1501, 501, 1501},
      {1000, 601, 500, 1500, 301, 901},           {1, 0, 1, 1, 0, 0},
      {43690, 43690, 21845, 65535, 21845, 65535},  // the last rest whose sum fits
      {43691, 1000, 21846, 65535, 500, 1500},      // would wrap to 0: held at the top
      {1000, 50000, 500, 1500, 25000, 65535},
  };
  Plug(&stick_);
  for (const CalibrationCase& c : cases) {
    SCOPED_TRACE(c);
    stick_.SetAxes(c.x, c.y);
    CalibrateJoystick();
    EXPECT_EQ(JoyLeftLimit, c.left);
    EXPECT_EQ(JoyRightLimit, c.right);
    EXPECT_EQ(JoyUpLimit, c.up);
    EXPECT_EQ(JoyDownLimit, c.down);
  }
}

TEST_F(JoystickTest, DetectionWithoutAStickLeavesTheLimitsAtTheirStart) {
  // The program's globals start at zero; the limits have starting values of their own.
  DetectJoystick();
  EXPECT_EQ(JoystickPresent, 0);
  EXPECT_EQ(JoyLeftLimit, 65535);
  EXPECT_EQ(JoyUpLimit, 65535);
  EXPECT_EQ(JoyRightLimit, 0);
  EXPECT_EQ(JoyDownLimit, 0);
}

TEST_F(JoystickTest, DetectionCalibratesFromASecondReading) {
  // The stick is still settling in the first reading; the centre is the second.
  ScriptedPort port(machine_, [](int trigger, uint64_t read) -> uint8_t {
    uint64_t x = trigger == 1 ? 200 : 1000;
    return read <= x ? 0xFF : 0xFC;
  });
  Plug(&port);
  DetectJoystick();
  EXPECT_EQ(JoystickPresent, 1);
  EXPECT_EQ(port.triggers, 2);
  EXPECT_EQ(JoyLeftLimit, 500);
  EXPECT_EQ(JoyRightLimit, 1500);
}

TEST_F(JoystickTest, AReadingOf65535CountsAsNoJoystick) {
  stick_.SetAxes(65535, 1000);
  Plug(&stick_);
  DetectJoystick();
  EXPECT_EQ(JoystickPresent, 0);
  stick_.SetAxes(65534, 1000);
  DetectJoystick();
  EXPECT_EQ(JoystickPresent, 1);
}

}  // namespace
