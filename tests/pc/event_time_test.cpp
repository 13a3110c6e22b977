#include <gtest/gtest.h>

#include <vector>

#include "pc/api.h"
#include "support/machine_fixture.h"

namespace {

using testing_support::MachineTest;

class EventTimeTest : public MachineTest {};

TEST_F(EventTimeTest, AnEventSeesItsOwnDueTimeWhenItRunsLate) {
  const pc::Time due = machine_.Now() + pc::Microseconds(3);
  pc::Time seen{-1};
  machine_.scheduler().At(due, [&] { seen = machine_.EventTime(); });
  // Ten calls of the program: the event comes due in the middle of one of them.
  for (int i = 0; i < 10; i++) pc::PeekB(0, 0);
  EXPECT_EQ(seen, due);
  EXPECT_GT(machine_.Now(), due);
}

// The transmitter's next character starts from the moment the last one finished, so
// two characters written back to back reach the peer one character time apart.
class TimedPeer : public pc::SerialDevice {
 public:
  explicit TimedPeer(pc::Machine& m) : m_(m) {}
  void ReceiveFromPc(uint8_t, const pc::LineSettings&) override { times.push_back(m_.EventTime()); }
  std::vector<pc::Time> times;

 private:
  pc::Machine& m_;
};

TEST_F(EventTimeTest, BackToBackCharactersTakeACharacterTimeEach) {
  TimedPeer peer(machine_);
  machine_.uart(0).Plug(&peer);
  using namespace pc::uart;
  pc::PortOut(kCom1Base + kLcr, pc::Lcr::Dlab);
  pc::PortOut(kCom1Base + kDll, 12);  // 9600 baud
  pc::PortOut(kCom1Base + kDlm, 0);
  pc::PortOut(kCom1Base + kLcr, pc::Lcr::Data8);
  pc::PortOut(kCom1Base + kThr, 'a');
  pc::PortOut(kCom1Base + kThr, 'b');  // waits in the holding register
  machine_.RunUntil(machine_.Now() + pc::Milliseconds(10));
  ASSERT_EQ(peer.times.size(), 2u);
  EXPECT_EQ((peer.times[1] - peer.times[0]).ns, pc::CharacterTime(9600).ns);
}

}  // namespace
