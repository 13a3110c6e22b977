// The running engine: a drive whose values agree with each other, the same at the same
// moment, and several PIDs of one request answered as the bus would.
#include "devices/engine.h"

#include <gtest/gtest.h>

#include <cmath>

#include "devices/obd_car.h"
#include "devices/scenario.h"

namespace {

using devices::EngineAt;
using devices::EngineState;

pc::Time At(double seconds) { return pc::Nanoseconds(static_cast<int64_t>(seconds * 1e9)); }

TEST(Engine, TheDriveHoldsTogetherSecondBySecond) {
  double last_coolant = -100;
  bool stood_after_driving = false, cruised = false;
  double top_speed = 0;
  for (double t = 0; t < 1200; t += 0.5) {
    EngineState s = EngineAt(At(t));
    SCOPED_TRACE(t);
    // Speed from the engine's turns in the gear it is in, but for the clutch pulling away.
    const double per_kmh[] = {0, 140, 78, 52, 39, 31};
    if (s.gear >= 2) {
      EXPECT_NEAR(s.rpm, s.speed * per_kmh[s.gear], 10);
    }
    if (s.gear == 0) {
      EXPECT_EQ(s.speed, 0);
    }
    EXPECT_GE(s.rpm, 240);
    EXPECT_LT(s.rpm, 4000);
    // The coolant climbs to the thermostat and stays around it.
    if (last_coolant < 80) {
      EXPECT_GE(s.coolant, last_coolant - 0.01);
    }
    EXPECT_LT(s.coolant, 91);
    last_coolant = s.coolant;
    EXPECT_LE(std::fabs(s.short_trim) + std::fabs(s.long_trim), 6);
    if (s.speed > 85) cruised = true;
    if (cruised && s.speed == 0 && t > 300) stood_after_driving = true;
    top_speed = std::max(top_speed, s.speed);
  }
  EXPECT_TRUE(cruised);
  EXPECT_TRUE(stood_after_driving);
  EXPECT_LE(top_speed, 90.01);
  EXPECT_LT(EngineAt(At(0)).coolant, 20);
  EXPECT_GT(EngineAt(At(900)).coolant, 85);
}

TEST(Engine, TheOxygenSensorSwitchesOnceTheLoopCloses) {
  auto crossings = [](double from, double to) {
    int count = 0;
    bool rich = EngineAt(At(from)).o2_upstream > 0.45;
    for (double t = from; t < to; t += 0.05) {
      bool now = EngineAt(At(t)).o2_upstream > 0.45;
      count += now != rich;
      rich = now;
    }
    return count;
  };
  EXPECT_EQ(crossings(5, 15), 0) << "cold: open loop, rich";
  EXPECT_EQ(EngineAt(At(10)).fuel_system, 1);
  EXPECT_EQ(EngineAt(At(400)).fuel_system, 2);
  EXPECT_GE(crossings(400, 410), 8);
}

TEST(Engine, TheSameMomentGivesTheSameBytes) {
  for (double t : {0.0, 1.0, 61.5, 3599.9}) {
    for (uint8_t pid : devices::EnginePids()) {
      std::vector<uint8_t> one, two;
      ASSERT_TRUE(devices::EnginePid(EngineAt(At(t)), pid, &one));
      ASSERT_TRUE(devices::EnginePid(EngineAt(At(t)), pid, &two));
      EXPECT_EQ(one, two);
      EXPECT_FALSE(one.empty());
    }
  }
  std::vector<uint8_t> bytes;
  EXPECT_FALSE(devices::EnginePid(EngineAt(At(1)), 0x2E, &bytes));
}

TEST(Engine, SeveralPidsOneMessageOnCanOneEachOnTheSlowBuses) {
  devices::Scenario scenario = devices::DemoScenario();
  devices::ObdCar car(scenario.car);
  car.set_now(At(400));
  std::vector<devices::CarMessage> can = car.Request({0x01, 0x0C, 0x0D, 0x05, 0x2E}, true);
  ASSERT_EQ(can.size(), 1u) << "the transmission has none of them";
  ASSERT_EQ(can[0].data.size(), 1u + 3 + 2 + 2);
  EXPECT_EQ(can[0].data[0], 0x41);
  EXPECT_EQ(can[0].data[1], 0x0C);
  EXPECT_EQ(can[0].data[4], 0x0D);
  EXPECT_EQ(can[0].data[6], 0x05);
  std::vector<devices::CarMessage> slow = car.Request({0x01, 0x0C, 0x0D}, false);
  ASSERT_EQ(slow.size(), 2u);
  EXPECT_EQ(slow[0].data, (std::vector<uint8_t>{0x41, 0x0C, can[0].data[2], can[0].data[3]}));
  EXPECT_EQ(slow[1].data, (std::vector<uint8_t>{0x41, 0x0D, can[0].data[5]}));
  // Seven PIDs are more than a request holds: nobody answers.
  EXPECT_TRUE(car.Request({0x01, 0x04, 0x05, 0x06, 0x07, 0x0C, 0x0D, 0x0F}, true).empty());
}

}  // namespace
