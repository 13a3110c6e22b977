// A protocol named in a scenario: the chip's own name or the short one, in any case;
// the automatic one only where the chip's setting may be automatic; nothing beyond
// the buses the simulated car speaks.
#include "devices/protocol.h"

#include <gtest/gtest.h>

namespace {

using devices::Protocol;

TEST(ProtocolFromName, EachWayOfNamingOne) {
  struct Case {
    const char* name;
    bool allow_auto;
    bool found;
    Protocol want;
  } cases[] = {
      {"ISO 15765-4 (CAN 11/500)", false, true, Protocol::kCan11x500},
      {"can 29/250", false, true, Protocol::kCan29x250},
      {"sae j1850 pwm", false, true, Protocol::kJ1850Pwm},
      {"KWP FAST", false, true, Protocol::kKwpFast},
      {"AUTO", true, true, Protocol::kAuto},
      {"auto", false, false, Protocol::kAuto},
      // The report's names of the chip's further numbers are no bus of the simulated car.
      {"SAE J1939 (CAN 29/250)", true, false, Protocol::kAuto},
      {"J1939", true, false, Protocol::kAuto},
      {"CAN 11/500 ", false, false, Protocol::kAuto},
      {"", true, false, Protocol::kAuto},
  };
  for (const Case& c : cases) {
    Protocol got = Protocol::kAuto;
    EXPECT_EQ(devices::ProtocolFromName(c.name, c.allow_auto, &got), c.found) << c.name;
    if (c.found) {
      EXPECT_EQ(got, c.want) << c.name;
    }
  }
  // The name the chip says reads back as the same protocol.
  for (int i = 1; i < devices::kProtocolCount; i++) {
    Protocol got = Protocol::kAuto;
    ASSERT_TRUE(devices::ProtocolFromName(devices::ProtocolName(static_cast<Protocol>(i)), false, &got)) << i;
    EXPECT_EQ(static_cast<int>(got), i);
  }
}

}  // namespace
