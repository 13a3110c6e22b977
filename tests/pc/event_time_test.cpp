#include <gtest/gtest.h>

#include <vector>

#include "support/machine_fixture.h"

namespace {

using testing_support::MachineTest;

class EventTimeTest : public MachineTest {};

// A device schedules its next step from the time its event was due, not from the
// moment the machine got round to running it, or its output drifts.
TEST_F(EventTimeTest, EventSeesItsOwnDueTime) {
  std::vector<pc::Time> seen;
  pc::Time base = machine_.Now();
  pc::Time due1 = base + pc::Nanoseconds(300);
  pc::Time due2 = base + pc::Nanoseconds(700);
  machine_.scheduler().At(due1, [&] { seen.push_back(machine_.EventTime()); });
  machine_.scheduler().At(due2, [&] { seen.push_back(machine_.EventTime()); });
  machine_.Step();  // one call's cost is 1 us: both fall due inside it
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], due1);
  EXPECT_EQ(seen[1], due2);
  EXPECT_EQ(machine_.EventTime(), machine_.Now());
}

}  // namespace
