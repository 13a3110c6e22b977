// The program's waits on the real clock, against a host whose clock only moves when the
// machine sleeps: how often the machine sleeps, looks at the clock and lets the host in
// while the program polls a controller. The figures of CPU time are the benchmark's;
// these are the counts behind them.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "base/globals.h"
#include "devices/analog_joystick.h"
#include "devices/gamepad_pro.h"
#include "input/controller.h"
#include "input/events.h"
#include "input/gamepad.h"
#include "input/joystick.h"
#include "input/timer_tick.h"
#include "pc/api.h"
#include "pc/game_port.h"
#include "pc/host.h"
#include "pc/machine.h"
#include "pc/serial_device.h"
#include "pc/uart_registers.h"
#include "support/fake_host.h"

namespace {

class CountingRealHost : public testing_support::FakeHost {
 public:
  bool RealTime() const override { return true; }
  pc::Time Now() override {
    clock_reads++;
    return now;
  }
  void WaitUntil(pc::Time until) override {
    sleeps++;
    // Input wakes the sleep when it comes, as a descriptor that turns readable does.
    if (input && input_at >= now && input_at < until) {
      now = input_at;
      auto bring = std::move(input);
      input = nullptr;
      bring();
      return;
    }
    if (until > now) now = until;
  }
  void WaitUntilOnTime(pc::Time until) override {
    on_time_waits++;
    WaitUntil(until);
  }
  void Service() override { services++; }

  pc::Time now{};
  pc::Time input_at{};
  std::function<void()> input;
  int clock_reads = 0, sleeps = 0, services = 0, on_time_waits = 0;
};

struct RealClockRig {
  RealClockRig() : machine(&host) {
    machine.MakeCurrent();
    ResetSystemGlobals();
  }
  CountingRealHost host;
  pc::Machine machine;
};

// Every bit of the pad's stream must be seen, but a look at the port or the clock per
// bit is all it takes: the machine runs ahead to each edge and sleeps only once it is
// too far ahead of the host.
TEST(RealClockIdle, APadsStreamIsFollowedEdgeByEdgeWithoutASleepForEach) {
  RealClockRig rig;
  devices::GamepadPro pad(rig.machine);
  rig.machine.game_port().Plug(&pad);
  pad.state().down = true;
  ASSERT_TRUE(DetectGamepad());
  const pc::Time start = rig.host.now;
  const uint64_t edges_before = pad.edges();
  const int reads_before = rig.host.clock_reads, sleeps_before = rig.host.sleeps;
  for (int i = 0; i < 200; i++) {
    ControllerState = {};
    ReadGamepad();
    ASSERT_EQ(ControllerState.Down, 1) << "frame " << i;
    ASSERT_EQ(ControllerState.Up, 0) << "frame " << i;
  }
  const int64_t edges = static_cast<int64_t>(pad.edges() - edges_before);
  const int64_t elapsed = (rig.host.now - start).ns;
  ASSERT_GT(edges, 200 * 2 * 26);
  EXPECT_LE(rig.host.sleeps - sleeps_before, elapsed / pc::Machine::kRunAhead.ns + 2);
  EXPECT_LE(rig.host.clock_reads - reads_before, edges / 8) << "a look at the clock now and then, not at every edge";
  EXPECT_LE(rig.host.services, elapsed / pc::Machine::kServiceInterval.ns + rig.host.sleeps + 2);
}

// A menu's turn with a joystick: the keyboard, then a whole measurement of the stick.
// Once the program is seen to wait, a few turns a tick wait for the clock's next tick,
// so the stick is read some seventy times a second, not thousands.
TEST(RealClockIdle, AJoystickMenuTurnsOncePerTickOnceItWaits) {
  RealClockRig rig;
  devices::AnalogJoystick stick;
  rig.machine.game_port().Plug(&stick);
  DetectJoystick();
  ASSERT_TRUE(JoystickPresent);
  int turns = 0;
  while (rig.host.now < pc::Seconds(2)) {
    pc::KeyPressed();
    PollController();
    turns++;
  }
  EXPECT_GT(turns, 30);
  EXPECT_LT(turns, 2 * 19 * pc::Machine::kLooksAfterTick + pc::Machine::kIdlePolls);
  EXPECT_EQ(InputDown, 0);

  // A key is news: the menu turns at once, and takes it.
  const int sleeps = rig.host.sleeps;
  rig.machine.PushKey(0x1C0D);
  EXPECT_TRUE(pc::KeyPressed());
  EXPECT_EQ(pc::ReadKey(), 13);
  EXPECT_EQ(rig.host.sleeps, sleeps);
}

// A box's turn: the keyboard, then the next tick. Waiting for less must not make it
// wait for more: one turn a tick, as on the PC.
TEST(RealClockIdle, ABoxThatPollsAndWaitsForTheNextTickTurnsOnceATick) {
  RealClockRig rig;
  int turns = 0;
  while (rig.host.now < pc::Seconds(3)) {
    pc::KeyPressed();
    WaitForNextTick();
    turns++;
  }
  EXPECT_NEAR(turns, 3 * 18.2, 2);
  EXPECT_EQ(rig.host.on_time_waits, 0) << "a wait with no line busy sleeps, never awake";
}

// A peer on a real line: what the PC sends, with the host's time it left at.
class TimedPeer : public pc::SerialDevice {
 public:
  explicit TimedPeer(CountingRealHost& host) : host_(host) {}
  void ReceiveFromPc(uint8_t byte, const pc::LineSettings&) override {
    if (got.empty()) first_at = host_.now;
    got += static_cast<char>(byte);
  }
  void Send(uint8_t byte) { link_->SendToPc(byte); }
  std::string got;
  pc::Time first_at{};

 private:
  CountingRealHost& host_;
};

void SetCom1To9600() {
  const uint16_t base = pc::uart::kCom1Base;
  pc::PortOut(base + pc::uart::kLcr, pc::Lcr::Dlab | 3);
  pc::PortOut(base + pc::uart::kDll, static_cast<uint8_t>(pc::uart::kClock / 9600));
  pc::PortOut(base + pc::uart::kDlm, 0);
  pc::PortOut(base + pc::uart::kLcr, 3);  // 8N1
}

// An answer that wakes the machine is taken from the host's clock when it came, not
// from where the machine last ran its events to (earlier while it slept, later once it
// ran ahead), and the program's next byte leaves as soon as it has the prompt: one
// character time for the prompt, one for the byte, beyond that only the host's waking.
// Something of the machine's own every 10 ms (a script's look at the screen) must not
// put its clock ahead of the host's.
TEST(RealClockIdle, APromptThatWakesASleepIsAnsweredAfterOnlyTheBytesTime) {
  RealClockRig rig;
  TimedPeer peer(rig.host);
  pc::Uart8250& uart = rig.machine.uart(0);
  uart.Plug(&peer);
  const uint16_t base = pc::uart::kCom1Base;
  SetCom1To9600();
  const pc::Time character = pc::CharacterTime(9600);
  std::function<void()> look = [&] {
    rig.machine.scheduler().At(rig.machine.EventTime() + pc::Milliseconds(10), look);
  };
  look();

  for (pc::Time prompt_at : {pc::Milliseconds(333), pc::Milliseconds(1207) + pc::Microseconds(500)}) {
    SCOPED_TRACE(prompt_at.ns);
    peer.got.clear();
    rig.host.input_at = prompt_at;
    rig.host.input = [&] { peer.Send('>'); };
    const int on_time_before = rig.host.on_time_waits;
    while (!(pc::PortIn(base + pc::uart::kLsr) & pc::Lsr::DataReady)) pc::KeyPressed();
    const pc::Time seen = rig.host.now;
    EXPECT_GT(rig.host.on_time_waits, on_time_before) << "the prompt on its way in is waited for on time";
    EXPECT_GE(seen.ns, (prompt_at + character).ns) << "not before the prompt is through";
    EXPECT_LE(seen.ns, (prompt_at + character + pc::Machine::kRunAheadGap).ns);
    EXPECT_EQ(pc::PortIn(base + pc::uart::kRbr), '>');
    pc::PortOut(base + pc::uart::kThr, '0');
    const int on_time_sending = rig.host.on_time_waits;
    while (peer.got.empty()) pc::KeyPressed();
    EXPECT_LE((peer.first_at - seen).ns, (character + pc::Machine::kRunAheadGap).ns);
    EXPECT_GT(rig.host.on_time_waits, on_time_sending) << "and so is the byte on its way out";
  }
}

// A pad's stream runs the machine ahead of the host's clock, but not what the PC sends:
// a byte leaves once the host's clock is where the machine sent it, not up to 20 ms
// before, so that a command's first byte does not go out early and its last on time.
TEST(RealClockIdle, WhatThePcSendsDoesNotLeaveAheadOfTheHostsClock) {
  RealClockRig rig;
  devices::GamepadPro pad(rig.machine);
  rig.machine.game_port().Plug(&pad);
  ASSERT_TRUE(DetectGamepad());
  TimedPeer peer(rig.host);
  rig.machine.uart(0).Plug(&peer);
  SetCom1To9600();
  for (int i = 0; i < 20; i++) ReadGamepad();
  ASSERT_GT(rig.machine.EventTime(), rig.host.now) << "the stream has run the machine ahead";
  const pc::Time sent_at = rig.machine.EventTime();
  pc::PortOut(pc::uart::kCom1Base + pc::uart::kThr, 'A');
  while (peer.got.empty()) ReadGamepad();
  EXPECT_GE(peer.first_at, sent_at + pc::CharacterTime(9600));
}

}  // namespace
