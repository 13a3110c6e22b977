// The interrupt controller: fixed priority, the in-service level, EOI, mask and edges.
#include "pc/pic_8259.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pc/api.h"
#include "support/machine_fixture.h"

namespace {

// Lies outside the controller's levels 0 to 7, so it cannot be mistaken for a request.
constexpr int kNone = -1;

// One action on the controller and what must be seen right after it. Bit n of isr stands for level
// n in service, so 0x18 means that 3 and 4 are both being served.
struct PicStep {
  const char* what;
  std::function<void(pc::Pic8259&)> act;
  int pending;  // the request the CPU would be given next, or kNone
  uint8_t isr;
};

// The steps share one controller and run in order, so each starts from the state the one before it
// left; inserting or moving a step changes what the later ones should expect.
struct PicCase {
  const char* name;
  std::vector<PicStep> steps;
};

void Raise(pc::Pic8259& p, int irq) { p.SetLine(irq, true); }
void Drop(pc::Pic8259& p, int irq) { p.SetLine(irq, false); }
// Plays the CPU's part: asks which request is next, then acknowledges that one, which moves it
// into service and gives its vector. A failed ASSERT leaves just this helper, so the step's own
// checks still run.
void Take(pc::Pic8259& p) {
  int irq = kNone;
  ASSERT_TRUE(p.Pending(&irq));
  EXPECT_EQ(p.Acknowledge(irq), pc::pic::IrqVector(irq));
}
using namespace pc::pic;
// Names no level: the controller ends the highest one in service, which is why the nesting case
// drops 0 before 4.
void Eoi(pc::Pic8259& p) { p.Out(kCommandPort, kEoi); }

TEST(Pic8259, PriorityInServiceAndEndOfInterrupt) {
  const PicCase cases[] = {
      {"the lower number goes first; the other waits for its EOI",
       {{"raise 4 and 3", [](auto& p) { Raise(p, 4), Raise(p, 3); }, 3, 0x00},
        {"take 3", [](auto& p) { Take(p); }, kNone, 0x08},
        {"EOI", [](auto& p) { Eoi(p); }, 4, 0x00},
        {"take 4", [](auto& p) { Take(p); }, kNone, 0x10},
        {"EOI", [](auto& p) { Eoi(p); }, kNone, 0x00}}},
      {"a higher level nests into a lower one; EOI ends the highest",
       {{"raise 4", [](auto& p) { Raise(p, 4); }, 4, 0x00},
        {"take 4", [](auto& p) { Take(p); }, kNone, 0x10},
        {"raise 0", [](auto& p) { Raise(p, 0); }, 0, 0x10},
        {"take 0", [](auto& p) { Take(p); }, kNone, 0x11},
        {"raise 3 while 0 and 4 in service", [](auto& p) { Raise(p, 3); }, kNone, 0x11},
        {"EOI ends 0; 3 is above 4", [](auto& p) { Eoi(p); }, 3, 0x10},
        {"take 3", [](auto& p) { Take(p); }, kNone, 0x18},
        {"EOI ends 3", [](auto& p) { Eoi(p); }, kNone, 0x10},
        {"EOI ends 4", [](auto& p) { Eoi(p); }, kNone, 0x00}}},
      {"a specific EOI ends only its level",
       {{"raise 3, 4", [](auto& p) { Raise(p, 4), Raise(p, 3); }, 3, 0x00},
        {"take 3", [](auto& p) { Take(p); }, kNone, 0x08},
        {"specific EOI for 4", [](auto& p) { p.Out(kCommandPort, kSpecificEoi | 4); }, kNone, 0x08},
        {"specific EOI for 3", [](auto& p) { p.Out(kCommandPort, kSpecificEoi | 3); }, 4, 0x00}}},
      {"a masked request waits in IRR until unmasked",
       {{"mask 4", [](auto& p) { p.Out(kMaskPort, 0xB8 | IrqBit(4)); }, kNone, 0x00},
        {"raise 4", [](auto& p) { Raise(p, 4); }, kNone, 0x00},
        {"unmask 4", [](auto& p) { p.Out(kMaskPort, 0xB8 & ~IrqBit(4)); }, 4, 0x00}}},
      {"edge-triggered: a line held high asks once",
       {{"raise 4", [](auto& p) { Raise(p, 4); }, 4, 0x00},
        {"take 4 and EOI, line still high",
         [](auto& p) {
           Take(p);
           Eoi(p);
         },
         kNone, 0x00},
        {"raise 4 again without dropping", [](auto& p) { Raise(p, 4); }, kNone, 0x00},
        {"drop and raise", [](auto& p) { Drop(p, 4), Raise(p, 4); }, 4, 0x00}}},
      {"a request withdrawn before it is taken is gone",
       {{"raise 3", [](auto& p) { Raise(p, 3); }, 3, 0x00}, {"drop 3", [](auto& p) { Drop(p, 3); }, kNone, 0x00}}},
  };
  for (const PicCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new controller per case, so no mask, latched edge or level in service carries over.
    pc::Pic8259 pic;
    pic.Out(kMaskPort, 0x00);  // every level open unless a step says otherwise
    for (const PicStep& s : c.steps) {
      SCOPED_TRACE(s.what);
      s.act(pic);
      int irq = kNone;
      // The return value decides whether there is a request; whatever irq holds after a false is
      // discarded.
      if (!pic.Pending(&irq)) irq = kNone;
      EXPECT_EQ(irq, s.pending);
      EXPECT_EQ(pic.isr(), s.isr);
      // OCW3 reads the in-service register at the command port.
      pic.Out(kCommandPort, kReadIsr);
      EXPECT_EQ(pic.In(kCommandPort), s.isr);
      // Turns reads of the command port back to the request register, so the check itself does not
      // leave the in-service register selected for the next step.
      pic.Out(kCommandPort, kReadIrr);
    }
  }
}

// Global because the interrupt routines take no arguments. They append to it in the order they
// run, so a test must clear it first.
std::string delivered;
void Com1Handler() {
  delivered += '1';
  // Reading the received byte is what ends the UART's request; the EOI that follows ends the level
  // in the controller.
  pc::PortIn(pc::uart::kCom1Base + pc::uart::kRbr);
  pc::PortOut(kCommandPort, kEoi);
}
void Com2Handler() {
  delivered += '2';
  pc::PortIn(pc::uart::kCom2Base + pc::uart::kRbr);
  // Without this EOI level 3 would stay in service and hold back level 4, so COM1's routine would
  // not get its turn.
  pc::PortOut(kCommandPort, kEoi);
}

class PicMachineTest : public testing_support::MachineTest {};

TEST_F(PicMachineTest, TwoUartsWaitingAreServedByPriority) {
  delivered.clear();
  testing_support::RecordingPeer peers[2];
  using namespace pc::uart;
  pc::SetIntVec(kCom1Vector, pc::HandlerAddress(Com1Handler));
  pc::SetIntVec(kCom2Vector, pc::HandlerAddress(Com2Handler));
  // Clears just the two UARTs' bits and keeps the rest of the mask as the machine set it.
  pc::PortOut(kMaskPort, pc::PortIn(kMaskPort) & ~(IrqBit(kCom1Irq) | IrqBit(kCom2Irq)));
  for (int com = 0; com < 2; com++) {
    uint16_t base = com == 0 ? kCom1Base : kCom2Base;
    machine_.uart(com).Plug(&peers[com]);
    // While DLAB is set, the first two ports of the UART are the divisor latch. Writing Data8
    // below clears it again, which has to happen before the IER write, as that register shares its
    // port with the high divisor byte.
    pc::PortOut(base + kLcr, pc::Lcr::Dlab);
    pc::PortOut(base + kDll, 12);
    pc::PortOut(base + kDlm, 0);
    pc::PortOut(base + kLcr, pc::Lcr::Data8);
    pc::PortOut(base + kIer, pc::Ier::RxData);
    // On the PC, OUT2 connects the UART's interrupt output to the controller; without it neither
    // request would arrive.
    pc::PortOut(base + kMcr, pc::Mcr::Dtr | pc::Mcr::Rts | pc::Mcr::Out2);
  }
  pc::DisableInterrupts();
  peers[0].Send("a");  // COM1 first in time
  // A character of ten bits at 9600 baud takes about 1042 microseconds, so COM2's byte starts 300
  // microseconds behind COM1's and also finishes after it. The 5 ms that follow are enough for
  // both.
  machine_.RunUntil(machine_.Now() + pc::Microseconds(300));
  peers[1].Send("b");
  machine_.RunUntil(machine_.Now() + pc::Milliseconds(5));
  EXPECT_EQ(delivered, "");
  // Both routines run before this returns: the machine is not run any further before the check.
  pc::EnableInterrupts();
  // IRQ 3 (COM2) outranks IRQ 4 (COM1), whichever came first.
  EXPECT_EQ(delivered, "21");
}

}  // namespace
