// The UART as the program sees it: registers, its interrupt and its pace on the line.
#include "pc/uart_8250.h"

#include <gtest/gtest.h>

#include <vector>

#include "pc/api.h"
#include "support/machine_fixture.h"

namespace {

using testing_support::MachineTest;
using testing_support::RecordingPeer;

using namespace pc::uart;
namespace Lcr = pc::Lcr;
constexpr uint16_t kCom1 = kCom1Base;
constexpr uint8_t k8N1 = Lcr::Data8;

// What COM1's interrupt routine saw: each byte and the machine time it ran at.
std::vector<uint8_t> handled_bytes;
std::vector<pc::Time> handled_at;

void Com1Handler() {
  handled_bytes.push_back(pc::PortIn(kCom1 + kRbr));
  handled_at.push_back(pc::Machine::Current()->Now());
  pc::PortOut(pc::pic::kCommandPort, pc::pic::kEoi);
}

// A peer that notes when each byte from the PC has come in full.
class TimingPeer : public RecordingPeer {
 public:
  explicit TimingPeer(pc::Machine& m) : m_(m) {}
  void ReceiveFromPc(uint8_t byte, const pc::LineSettings& line) override {
    RecordingPeer::ReceiveFromPc(byte, line);
    at.push_back(m_.EventTime());
  }
  std::vector<pc::Time> at;

 private:
  pc::Machine& m_;
};

class UartTest : public MachineTest {
 protected:
  UartTest() : peer_(machine_) {
    handled_bytes.clear();
    handled_at.clear();
    machine_.uart(0).Plug(&peer_);
    pc::SetIntVec(kCom1Vector, pc::HandlerAddress(Com1Handler));
  }
  void Out(uint16_t reg, uint8_t v) { pc::PortOut(kCom1 + reg, v); }
  uint8_t In(uint16_t reg) { return pc::PortIn(kCom1 + reg); }
  void Program(uint16_t divisor, uint8_t lcr) {
    Out(kLcr, Lcr::Dlab);
    Out(kDll, static_cast<uint8_t>(divisor));
    Out(kDlm, static_cast<uint8_t>(divisor >> 8));
    Out(kLcr, lcr);
  }
  void SetMask(bool open) {
    constexpr uint8_t kCom1Bit = pc::pic::IrqBit(kCom1Irq);
    uint8_t imr = pc::PortIn(pc::pic::kMaskPort);
    pc::PortOut(pc::pic::kMaskPort, static_cast<uint8_t>(open ? imr & ~kCom1Bit : imr | kCom1Bit));
  }
  void Run(int ms) { machine_.RunUntil(machine_.Now() + pc::Milliseconds(ms)); }

  TimingPeer peer_;
};

// The receive interrupt reaches the CPU only through all four gates; a request held at
// a closed gate goes through once that gate opens.
struct GateCase {
  const char* closed;  // the gate left shut, or "none"
  bool ier, out2, unmasked, interrupt_flag;
};

TEST_F(UartTest, ReceiveInterruptPassesOnlyThroughEveryGate) {
  const GateCase cases[] = {
      {"none", true, true, true, true},
      {"IER bit 0", false, true, true, true},
      {"MCR OUT2", true, false, true, true},
      {"8259 mask bit", true, true, false, true},
      {"CPU interrupt flag", true, true, true, false},
  };
  for (const GateCase& c : cases) {
    SCOPED_TRACE(c.closed);
    handled_bytes.clear();
    Program(12, k8N1);
    Out(kIer, c.ier ? pc::Ier::RxData : 0);
    Out(kMcr, static_cast<uint8_t>(pc::Mcr::Dtr | pc::Mcr::Rts | (c.out2 ? pc::Mcr::Out2 : 0)));
    SetMask(c.unmasked);
    if (!c.interrupt_flag) pc::DisableInterrupts();
    peer_.Send("A");
    Run(5);
    bool all_open = c.ier && c.out2 && c.unmasked && c.interrupt_flag;
    EXPECT_EQ(handled_bytes.size(), all_open ? 1u : 0u);
    if (!c.ier) Out(kIer, pc::Ier::RxData);
    if (!c.out2) Out(kMcr, pc::Mcr::Dtr | pc::Mcr::Rts | pc::Mcr::Out2);
    if (!c.unmasked) SetMask(true);
    if (!c.interrupt_flag) pc::EnableInterrupts();
    Run(1);
    EXPECT_EQ(handled_bytes, std::vector<uint8_t>{'A'});
    // Quiet again for the next case.
    Out(kIer, 0);
    Out(kMcr, 0);
    In(kLsr);
  }
}

struct OverrunCase {
  const char* name;
  bool read_between;
  uint8_t rbr;   // what the receive register holds at the end
  bool overrun;  // LSR bit 1 at the first look
  uint64_t overruns;
};

TEST_F(UartTest, SecondByteUnreadOverrunsTheReceiveRegister) {
  const OverrunCase cases[] = {
      {"read between", true, 'B', false, 0},
      {"left unread", false, 'B', true, 1},
  };
  for (const OverrunCase& c : cases) {
    SCOPED_TRACE(c.name);
    Program(12, k8N1);
    Out(kIer, pc::Ier::LineStatus);  // polled reception; overrun raises its own interrupt id
    uint64_t before = machine_.uart(0).overruns();
    peer_.Send("A");
    Run(2);
    if (c.read_between) {
      EXPECT_EQ(In(kRbr), 'A');
    }
    peer_.Send("B");
    Run(2);
    EXPECT_EQ(In(kIir), c.overrun ? pc::Iir::LineStatus : pc::Iir::NonePending);  // the line-status interrupt, or none
    uint8_t lsr = In(kLsr);
    EXPECT_EQ((lsr & pc::Lsr::Overrun) != 0, c.overrun);
    EXPECT_TRUE(lsr & pc::Lsr::DataReady);
    EXPECT_FALSE(In(kLsr) & pc::Lsr::Overrun) << "overrun clears when LSR is read";
    EXPECT_EQ(In(kRbr), c.rbr);
    EXPECT_FALSE(In(kLsr) & pc::Lsr::DataReady);
    EXPECT_EQ(machine_.uart(0).overruns() - before, c.overruns);
  }
}

struct PaceCase {
  uint16_t divisor;
  uint8_t lcr;
  int bits;  // start + data + parity + stop
};

int64_t CharNs(const PaceCase& c) { return int64_t{1000000000} * c.bits / (kClock / c.divisor); }

const PaceCase kPaceCases[] = {
    {96, k8N1, 10},                          // 1200
    {12, k8N1, 10},                          // 9600
    {12, Lcr::Data7 | Lcr::ParityEven, 10},  // 9600 7E1
    {12, Lcr::Data8 | Lcr::TwoStop, 11},     // 9600 8N2
    {6, Lcr::Data8 | Lcr::ParityOdd, 11},    // 19200 8O1
    {1, k8N1, 10},                           // 115200
};

TEST_F(UartTest, BytesFromThePeerArriveOneCharacterTimeApart) {
  Out(kIer, pc::Ier::RxData);
  Out(kMcr, pc::Mcr::Out2);
  SetMask(true);
  for (const PaceCase& c : kPaceCases) {
    SCOPED_TRACE(testing::Message() << "divisor " << c.divisor << " lcr " << int(c.lcr));
    Program(c.divisor, c.lcr);
    handled_at.clear();
    pc::Time sent = machine_.Now();
    peer_.Send("WXYZ");
    Run(100);
    ASSERT_EQ(handled_at.size(), 4u);
    for (int k = 0; k < 4; k++) EXPECT_EQ((handled_at[k] - sent).ns, (k + 1) * CharNs(c)) << "byte " << k;
  }
}

TEST_F(UartTest, BytesFromThePcLeaveOneCharacterTimeApart) {
  for (const PaceCase& c : kPaceCases) {
    SCOPED_TRACE(testing::Message() << "divisor " << c.divisor << " lcr " << int(c.lcr));
    Program(c.divisor, c.lcr);
    peer_.at.clear();
    peer_.received.clear();
    pc::Time first = machine_.Now();
    for (char ch : std::string("WXYZ")) {
      while (!(In(kLsr) & pc::Lsr::ThrEmpty)) {
      }
      if (ch == 'W') first = machine_.Now();
      Out(kThr, static_cast<uint8_t>(ch));
    }
    Run(100);
    EXPECT_EQ(peer_.received, "WXYZ");
    ASSERT_EQ(peer_.at.size(), 4u);
    EXPECT_EQ(peer_.last_line.lcr, c.lcr);
    // The first goes out a character time after it was written (give or take the cost
    // of the write itself); the holding register keeps the rest back to back.
    EXPECT_GE((peer_.at[0] - first).ns, CharNs(c));
    EXPECT_LE((peer_.at[0] - first).ns, CharNs(c) + pc::Machine::kCallCost.ns);
    for (int k = 1; k < 4; k++) EXPECT_EQ((peer_.at[k] - peer_.at[k - 1]).ns, CharNs(c)) << "byte " << k;
  }
}

}  // namespace
