// The chip's side of a recorded session played back to whatever the other side sends.
#include "devices/replay_chip.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace {

// A board on a clock of its own that only the test moves.
class TestBoard : public devices::ElmBoard {
 public:
  pc::Time Now() override { return now_; }
  // Nothing runs here, even what is due now; actions wait for RunUntil. The multimap keeps entries
  // of equal time in the order they were added, so pieces scheduled for one moment go out in that
  // order.
  void At(pc::Time due, std::function<void()> action) override { timers_.emplace(due, std::move(action)); }
  // One entry per call, stamped with the board's time, so a case also fixes how the bytes are
  // grouped: "BUS" and "OK>" sent apart are two entries.
  void Transmit(std::string_view bytes) override { sent.push_back(Stamp(now_) + " " + std::string(bytes)); }

  // Runs what is due up to and including t, earliest first, with the clock set to each timer's own
  // time. The map is read afresh on each pass, since an action may call At, and a timer it adds
  // for t or sooner still runs in this call.
  void RunUntil(pc::Time t) {
    while (!timers_.empty() && timers_.begin()->first <= t) {
      auto next = timers_.begin();
      now_ = next->first;
      // The action is moved out and its entry erased before the call, so the map no longer holds a
      // timer that is already running.
      std::function<void()> action = std::move(next->second);
      timers_.erase(next);
      action();
    }
    // Reached even with no timer due, so the next input arrives at exactly the time its case
    // gives.
    now_ = t;
  }
  // Nanoseconds are cut to whole microseconds, not rounded. In the late echo case the Z stands at
  // 3083.332 us and the echoed A at 12000, 8916.668 us later; with ATZ sent at 10 us the A is due
  // at 8926.668 and reads 8926us.
  static std::string Stamp(pc::Time t) { return std::to_string(t.ns / 1000) + "us"; }

  std::vector<std::string> sent;  // "TIMEus BYTES"

 private:
  pc::Time now_{};
  std::multimap<pc::Time, std::function<void()>> timers_;
};

struct Input {
  // Must not decrease within a case: RunUntil sets the clock to whatever time it is given.
  int64_t at_us;
  std::string bytes;  // all at that time
};

struct ReplayCase {
  const char* name;
  std::string trace;  // the events, after the first line
  std::vector<Input> inputs;
  std::vector<std::string> sent;
  // The commands as they were sent, without the carriage return: "at z" keeps its blank and its
  // small letters, though neither counts when commands are matched.
  std::vector<std::string> unanswered;
};

std::ostream& operator<<(std::ostream& os, const ReplayCase& c) { return os << c.name; }

class ReplayChipTest : public ::testing::TestWithParam<ReplayCase> {};

TEST_P(ReplayChipTest, AnswersAsRecorded) {
  const ReplayCase& c = GetParam();
  devices::Trace trace;
  std::string error;
  ASSERT_TRUE(devices::ParseTrace(std::string(devices::kTraceMagic) + "\n" + c.trace, "t", &trace, &error)) << error;
  TestBoard board;
  devices::ReplayChip chip(board, trace);
  std::vector<std::string> reported;
  // The same commands must come by both routes, this callback and unanswered(), and in the same
  // order.
  chip.OnUnanswered([&reported](const std::string& command) { reported.push_back(command); });
  for (const Input& in : c.inputs) {
    // Time moves first, so answers due before or at this input's moment go out before its bytes
    // arrive.
    board.RunUntil(pc::Microseconds(in.at_us));
    // The bytes of one input come with the clock at a standstill. The cast keeps a byte above 0x7F
    // from being passed on as a negative number where char is signed.
    for (char b : in.bytes) chip.Receive(static_cast<uint8_t>(b));
  }
  // Far beyond the last expected time, 250000us, so late answers still get out and an answer too
  // many shows up in sent.
  board.RunUntil(pc::Seconds(100));
  EXPECT_EQ(board.sent, c.sent);
  EXPECT_EQ(chip.unanswered(), c.unanswered);
  EXPECT_EQ(reported, c.unanswered);
}

// At 9600 8N1 a character takes 1041.666 us: "ATZ\r" from 1000 us has its carriage
// return at 4124.998 us.
const char kLine[] = "0 COM1 open\n10 COM1 line 9600 8N1\n";
// Each byte is echoed at its own time stamp, and the bytes are 1041.666 us apart. The carriage
// return is at 1000 + 4 x 1041.666 = 5166.664 us and the answer at 7166.664, 2000 us later, so
// ATE0 sent at 10000 us gets its OK at 12000us.
const char kAte0InPieces[] =
    "1000 COM1 tx \"A\"\n1000 COM1 rx \"A\"\n2041.666 COM1 tx \"T\"\n2041.666 COM1 rx \"T\"\n"
    "3083.332 COM1 tx \"E\"\n3083.332 COM1 rx \"E\"\n4124.998 COM1 tx \"0\"\n4124.998 COM1 rx \"0\"\n"
    "5166.664 COM1 tx \"\\r\"\n5166.664 COM1 rx \"\\r\"\n7166.664 COM1 rx \"OK\\r\\r>\"\n";

// Expected answer times count from the carriage return. In the first case it stood at 4124.998 us
// and the answer at 204125, about 200000 us later, so a command at 50000 us is answered at
// 250000us. A "?" does not take its delay from the recording: it comes 2000 us after the carriage
// return, in the ATL1 case too, where the recorded answer took only 833 us.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplayChipTest,
    ::testing::Values(
        ReplayCase{"the answer comes as long after the carriage return as it did",
                   std::string(kLine) + "1000 COM1 tx \"ATZ\\r\"\n204125 COM1 rx \"ELM\\r>\"\n",
                   {{50000, "ATZ\r"}},
                   {"250000us ELM\r>"},
                   {}},
        ReplayCase{
            "an answer in pieces keeps its pieces",
            std::string(kLine) + "1000 COM1 tx \"0100\\r\"\n5166.666 COM1 rx \"BUS\"\n105166.666 COM1 rx \"OK>\"\n",
            {{0, "0100\r"}},
            {"0us BUS", "100000us OK>"},
            {}},
        ReplayCase{"the echo follows each byte as it came",
                   std::string(kLine) +
                       "1000 COM1 tx \"A\"\n1000 COM1 rx \"A\"\n2041.666 COM1 tx \"T\"\n2041.666 COM1 rx \"T\"\n"
                       "3083.332 COM1 tx \"\\r\"\n3083.332 COM1 rx \"\\r\"\n5083.332 COM1 rx \"OK\\r>\"\n",
                   {{10, "A"}, {20, "T"}, {30, "\r"}},
                   {"10us A", "20us T", "30us \r", "2030us OK\r>"},
                   {}},
        ReplayCase{"an echo recorded late still comes before what followed it",
                   std::string(kLine) + "1000 COM1 tx \"ATZ\"\n12000 COM1 rx \"A\"\n12000.001 COM1 tx \"\\r\"\n"
                                        "19000 COM1 rx \"TZ\\r\"\n",
                   {{10, "ATZ"}, {1052, "\r"}},
                   {"8926us A", "8926us TZ\r"},
                   {}},
        // ATE0 sent a byte at a time, each echoed, then a command the recording does not hold.
        ReplayCase{
            "an unheld command gets \"?\" alone, not the echo of one that began as it does",
            std::string(kLine) + kAte0InPieces,
            {{10000, "ATE0\r"}, {20000, "ATI\r"}},
            {"10000us A", "10000us T", "10000us E", "10000us 0", "10000us \r", "12000us OK\r\r>", "22000us ?\r\r>"},
            {"ATI"}},
        ReplayCase{"a line that began as the recording went on, echoed, is echoed to its end",
                   std::string(kLine) + kAte0InPieces,
                   {{10000, "ATI\r"}},
                   {"10000us A", "10000us T", "10000us I\r", "12000us ?\r\r>"},
                   {"ATI"}},
        ReplayCase{"commands out of turn have their echo at their end",
                   std::string(kLine) + kAte0InPieces +
                       "9000 COM1 tx \"0\"\n9000 COM1 rx \"0\"\n10041.666 COM1 tx \"1\"\n10041.666 COM1 rx \"1\"\n"
                       "11083.332 COM1 tx \"\\r\"\n11083.332 COM1 rx \"\\r\"\n13083.332 COM1 rx \"41>\"\n",
                   {{20000, "01\r"}, {30000, "ATE0\r"}},
                   {"20000us 0", "20000us 1", "20000us \r", "22000us 41>", "30000us A", "30000us T", "30000us E",
                    "30000us 0", "30000us \r", "32000us OK\r\r>"},
                   {}},
        ReplayCase{"a command asked more often than recorded gets the car's last answer to it",
                   std::string(kLine) + "1000 COM1 tx \"03\\r\"\n5083.332 COM1 rx \"A1>\"\n" +
                       "9000 COM1 tx \"04\\r\"\n14083.332 COM1 rx \"OK>\"\n" +
                       "20000 COM1 tx \"03\\r\"\n24083.332 COM1 rx \"A2>\"\n",
                   {{0, "03\r"}, {10000, "03\r"}, {20000, "03\r"}, {30000, "04\r"}},
                   {"2000us A1>", "12000us A2>", "22000us A2>", "33000us OK>"},
                   {}},
        ReplayCase{"commands in another order find their own answers",
                   std::string(kLine) + "1000 COM1 tx \"X\\r\"\n3041.666 COM1 rx \"x>\"\n" +
                       "5000 COM1 tx \"Y\\r\"\n8041.666 COM1 rx \"y>\"\n",
                   {{0, "Y\r"}, {10000, "X\r"}},
                   {"2000us y>", "11000us x>"},
                   {}},
        ReplayCase{"blanks, case and control characters do not make another command",
                   std::string(kLine) + "1000 COM1 tx \"01 01\\r\"\n8208.330 COM1 rx \"41 01>\"\n",
                   {{0, "0101\r"}, {10000, "\n01 01\r"}, {20000, "at z\r"}},
                   {"2000us 41 01>", "12000us 41 01>", "22000us ?\r\r>"},
                   {"at z"}},
        ReplayCase{"what the trace does not hold is answered \"?\", with the line ends it used",
                   std::string(kLine) + "1000 COM1 tx \"ATL1\\r\"\n6000 COM1 rx \"OK\\r\\n>\"\n",
                   {{0, "ATI\r"}},
                   {"2000us ?\r\n\r\n>"},
                   {"ATI"}},
        ReplayCase{"a command the trace was cut inside has no answer",
                   std::string(kLine) + "1000 COM1 tx \"03\"\n",
                   {{0, "03\r"}},
                   {"2000us ?\r\r>"},
                   {"03"}},
        ReplayCase{"what the device said before any command comes as long after the start",
                   std::string(kLine) + "500 COM1 rx \"HELLO\"\n",
                   {},
                   {"500us HELLO"},
                   {}},
        ReplayCase{
            "the line played is the one where the device answered",
            "0 COM1 open\n0 COM2 open\n0 COM2 line 9600 8N1\n1000 COM1 tx \"\\xFE\\x58\"\n2000 COM2 tx \"03\\r\"\n"
            "5083.332 COM2 rx \"43>\"\n",
            {{0, "03\r"}},
            {"1000us 43>"},
            {}},
        // A display with a keypad on COM1 (/COM2): its key bytes are not the chip's answers.
        ReplayCase{"with bytes from both lines, the line played is the one that answered at the prompt",
                   "0 COM1 open\n0 COM2 open\n0 COM2 line 9600 8N1\n1000 COM1 tx \"\\xFE\\x58\"\n"
                   "1500 COM1 rx \"B\"\n2000 COM2 tx \"03\\r\"\n5083.332 COM2 rx \"43>\"\n9000 COM1 rx \"C\"\n",
                   {{0, "03\r"}},
                   {"1000us 43>"},
                   {}}));

TEST(TraceSpeed, IsTheSpeedSetBeforeTheFirstCommand) {
  devices::Trace trace;
  std::string error;
  ASSERT_TRUE(
      devices::ParseTrace(std::string(devices::kTraceMagic) +
                              "\n1 COM1 line 0 8N1\n2 COM1 line 38400 8N1\n3 COM1 tx \"A\"\n4 COM1 line 9600 8N1\n",
                          "t", &trace, &error))
      << error;
  // 38400 is the last setting ahead of the first tx; neither the 0 before it nor the 9600 after it
  // may be taken.
  EXPECT_EQ(devices::TraceSpeed(trace, 1200), 38400u);
  // With no line setting in the trace, the second argument comes back.
  EXPECT_EQ(devices::TraceSpeed(devices::Trace{}, 1200), 1200u);
}

}  // namespace
