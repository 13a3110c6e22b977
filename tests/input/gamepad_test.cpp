#include "input/gamepad.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "devices/gamepad_pro.h"
#include "input/events.h"
#include "pc/bios_data.h"
#include "pc/game_port.h"
#include "support/fresh_machine.h"
#include "support/machine_fixture.h"

namespace {

using testing_support::FreshMachine;
using testing_support::MachineTest;

constexpr uint32_t kLastTickOfTheDay = 0x1800AF;

// Bits written as text, blanks ignored: "11111 0 1000 ...".
std::vector<bool> Bits(const std::string& text) {
  std::vector<bool> bits;
  for (char c : text) {
    if (c == '0' || c == '1') bits.push_back(c == '1');
  }
  return bits;
}

// A clock and data stream that plays `prefix` once and then `loop` over and over.
class PatternLines : public devices::ClockDataLines {
 public:
  PatternLines(pc::Machine& m, const std::string& loop, const std::string& prefix = "")
      : ClockDataLines(m), prefix_(Bits(prefix)), loop_(Bits(loop)) {}

 protected:
  bool NextBit() override {
    if (next_ < prefix_.size()) return prefix_[next_++];
    bool bit = loop_[looped_];
    looped_ = (looped_ + 1) % loop_.size();
    return bit;
  }

 private:
  std::vector<bool> prefix_, loop_;
  size_t next_ = 0, looped_ = 0;
};

// ControllerState as "Button1..Button10 Up Down Left Right".
std::string Fields() {
  const ControllerStateFields& s = ControllerState;
  std::string out;
  for (uint8_t v : {s.Button1, s.Button2, s.Button3, s.Button4, s.Button5, s.Button6, s.Button7, s.Button8, s.Button9,
                    s.Button10}) {
    out += static_cast<char>('0' + v);
  }
  out += ' ';
  for (uint8_t v : {s.Up, s.Down, s.Left, s.Right}) out += static_cast<char>('0' + v);
  return out;
}

struct FrameCase {
  const char* frame;   // sync, 0, buttons 1-4, 0, buttons 5-8, 0, 9, 10, up, down, 0, right, left, last
  const char* fields;  // what it gives
};
std::ostream& operator<<(std::ostream& os, const FrameCase& c) { return os << "frame " << c.frame; }

TEST(GamepadReceiver, AValidPadIsDetectedAndEachBitLandsInItsField) {
  const FrameCase cases[] = {
      {"11111 0 0000 0 0000 0 0000 0 00 0", "0000000000 0000"},
      {"11111 0 1000 0 0000 0 0000 0 00 0", "1000000000 0000"},
      {"11111 0 0001 0 0000 0 0000 0 00 0", "0001000000 0000"},  // button 4: cancel
      {"11111 0 0000 0 0010 0 0000 0 00 0", "0000001000 0000"},  // button 7: select
      {"11111 0 0000 0 0000 0 0100 0 00 0", "0000000001 0000"},
      {"11111 0 0000 0 0000 0 0010 0 00 0", "0000000000 1000"},
      {"11111 0 0000 0 0000 0 0001 0 00 0", "0000000000 0100"},
      {"11111 0 0000 0 0000 0 0000 0 10 0", "0000000000 0001"},  // right comes before left
      {"11111 0 0000 0 0000 0 0000 0 01 0", "0000000000 0010"},
      {"11111 0 1010 0 0101 0 1001 0 01 0", "1010010110 0110"},
      {"11111 0 1111 0 1111 0 1111 0 11 0", "1111111111 1111"},
  };
  for (const FrameCase& c : cases) {
    SCOPED_TRACE(c);
    FreshMachine rig;
    PatternLines pad(rig.machine, c.frame);
    rig.machine.game_port().Plug(&pad);
    EXPECT_TRUE(DetectGamepad());
    ReadGamepad();
    EXPECT_EQ(Fields(), c.fields);
  }
}

TEST(GamepadReceiver, AStreamJoinedMidFrameSyncsOnTheFirstRunOfFiveOnes) {
  // Runs of up to four 1s in the data, so the sync run is the only run of five.
  const std::string frame = "111110111101011011110110";
  const char* want = "1111101111 1111";
  for (size_t start = 0; start < frame.size(); start++) {
    SCOPED_TRACE("joined at bit " + std::to_string(start));
    FreshMachine rig;
    PatternLines pad(rig.machine, frame.substr(start) + frame.substr(0, start));
    rig.machine.game_port().Plug(&pad);
    ReadGamepad();
    EXPECT_EQ(Fields(), want);
  }
  // Three 1s and two more are not a run of five: a 0 between starts the count again.
  FreshMachine rig;
  PatternLines pad(rig.machine, frame, "1110110");
  rig.machine.game_port().Plug(&pad);
  ReadGamepad();
  EXPECT_EQ(Fields(), want);
}

TEST(GamepadReceiver, SeparatorsAreCheckedAtDetectionOnly) {
  // Every data bit held, so that no shifted reading can pass detection either.
  const char* frames[] = {
      "11111 1 1111 0 1111 0 1111 0 11 0",
      "11111 0 1111 1 1111 0 1111 0 11 0",
      "11111 0 1111 0 1111 1 1111 0 11 0",
      "11111 0 1111 0 1111 0 1111 1 11 0",
  };
  for (const char* frame : frames) {
    SCOPED_TRACE(frame);
    FreshMachine rig;
    PatternLines pad(rig.machine, frame);
    rig.machine.game_port().Plug(&pad);
    ReadGamepad();
    EXPECT_EQ(Fields(), "1111111111 1111");
    EXPECT_FALSE(DetectGamepad());
  }
}

TEST(GamepadReceiver, ADataLineStuckHighReadsAsEverythingHeldButIsNotAPad) {
  FreshMachine rig;
  PatternLines stuck(rig.machine, "1");
  rig.machine.game_port().Plug(&stuck);
  ReadGamepad();
  EXPECT_EQ(Fields(), "1111111111 1111");
  EXPECT_EQ(PadBitIndex, 26);
  EXPECT_FALSE(DetectGamepad());
}

class GamepadWindowTest : public MachineTest {
 protected:
  uint32_t Ticks() { return machine_.BiosTicks(); }
};

TEST_F(GamepadWindowTest, WithoutAPadDetectionGivesUpAfterSixTicks) {
  uint32_t start = Ticks();
  pc::Time began = machine_.Now();
  EXPECT_FALSE(DetectGamepad());
  EXPECT_EQ(Ticks() - start, 6u);
  EXPECT_LE((machine_.Now() - began).ns, pc::Milliseconds(6 * 55).ns);
}

TEST_F(GamepadWindowTest, WithoutAFrameReadGamepadChangesNothing) {
  ControllerState.Button7 = 1;
  ControllerState.Left = 1;
  uint32_t start = Ticks();
  ReadGamepad();
  EXPECT_EQ(Fields(), "0000001000 0010");
  EXPECT_EQ(Ticks() - start, 2u);
  // A clock without the sync run: the same.
  PatternLines zeros(machine_, "0");
  machine_.game_port().Plug(&zeros);
  ReadGamepad();
  EXPECT_EQ(Fields(), "0000001000 0010");
}

TEST_F(GamepadWindowTest, AWindowOverMidnightStartsAgainFromTheNewDay) {
  machine_.PokeL(pc::bda::kSegment, pc::bda::kTickCount, kLastTickOfTheDay);
  ReadGamepad();
  EXPECT_EQ(Ticks(), 2u);  // back to 0 at midnight, and one to two ticks from there
  machine_.PokeL(pc::bda::kSegment, pc::bda::kTickCount, kLastTickOfTheDay);
  EXPECT_FALSE(DetectGamepad());
  EXPECT_EQ(Ticks(), 6u);
}

TEST_F(GamepadWindowTest, AFrameReadOverMidnightIsNotCutShort) {
  PatternLines pad(machine_, "11111 0 0000 0 0010 0 0000 0 10 0");
  machine_.game_port().Plug(&pad);
  machine_.PokeL(pc::bda::kSegment, pc::bda::kTickCount, kLastTickOfTheDay);
  // The next thing due is the timer tick: stop just before it, so that midnight falls
  // early in the frame read.
  machine_.RunUntil(machine_.scheduler().NextDue() - pc::Microseconds(300));
  ReadGamepad();
  EXPECT_EQ(Ticks(), 0u);
  EXPECT_EQ(Fields(), "0000001000 0001");
}

}  // namespace
