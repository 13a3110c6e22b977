// The PC the program runs on: one object that owns its chips, its first megabyte, its
// clock and its BIOS and DOS. A test builds its own and makes it current; the free
// functions of pc/api.h, which the program calls, act on the current machine.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "pc/console.h"
#include "pc/host.h"
#include "pc/memory.h"
#include "pc/pic_8259.h"
#include "pc/port_bus.h"
#include "pc/registers.h"
#include "pc/scheduler.h"
#include "pc/time.h"
#include "pc/uart_8250.h"
#include "pc/video.h"

namespace pc {

class GamePort;

// How the program ended: thrown by Halt to unwind to whoever runs the program.
struct ProgramEnd {
  int code;
};

struct MachineConfig {
  Adapter adapter = Adapter::kVga;
  Time time_of_day = Seconds(12 * 3600);     // virtual clock: the time at power-on
  std::vector<std::string> args;             // the DOS command line, one word each
  bool simulated_lines[2] = {false, false};  // COM1, COM2: the built-in simulation is plugged in
};

// The machine owns the chips and is each one's board: a chip sees of it only what its
// board names.
class Machine final : private UartBoard, private ConsoleBoard {
 public:
  // Segments of the emulated first megabyte that the program and its BIOS use.
  static constexpr uint16_t kProgramCodeSegment = 0x1000;
  static constexpr uint16_t kBiosSegment = 0xF000;
  // Virtual time that one call into the machine costs the program.
  static constexpr Time kCallCost = Microseconds(1);
  // Consecutive calls that only look before the machine counts the program as idle.
  static constexpr int kIdlePolls = 64;
  // Real clock: looks a waiting program has after a tick before it waits again.
  static constexpr int kLooksAfterTick = 4;
  // Real clock: how far the machine may run ahead of the host's clock to an event due
  // soon rather than sleep for it (the edges of a game-port stream come every 100 us).
  // Less than a timer tick, so the time of day stays within a tick of the host's; the
  // host's input is taken whenever the machine sleeps, which it does at least this
  // often.
  static constexpr Time kRunAhead = Milliseconds(20);
  // Real clock: only events this close after the one before run ahead, and none while
  // a UART sends, whose bytes the host passes on at once. The machine sleeps for
  // anything further off, so that its clock is the host's whenever nothing streams:
  // what the host brings in is then stamped when it came, and an answer is not held
  // back until the host's clock has caught up with the machine's.
  static constexpr Time kRunAheadGap = Microseconds(250);
  // Real clock: how often a program that never waits still lets the host take its
  // input and show the screen.
  static constexpr Time kServiceInterval = Milliseconds(5);

  explicit Machine(Host* host, MachineConfig config = {});
  ~Machine();
  Machine(const Machine&) = delete;
  Machine& operator=(const Machine&) = delete;

  static Machine* Current();
  void MakeCurrent();

  Host& host() override { return *host_; }
  const MachineConfig& config() const { return config_; }
  Scheduler& scheduler() override { return scheduler_; }
  PortBus& ports() { return ports_; }
  Pic8259& pic() { return pic_; }
  Uart8250& uart(int index) { return *uarts_[index]; }
  Video& video() { return *video_; }
  GamePort& game_port() { return *game_port_; }
  Console& console() { return *console_; }
  // Text-file buffers of the run-time library, by handle.
  std::map<int, std::string>& text_buffers() { return text_buffers_; }

  // The first megabyte.
  Memory& memory() { return memory_; }
  uint8_t* Linear(uint16_t segment, uint16_t offset) { return memory_.Linear(segment, offset); }
  const uint8_t* Linear(uint16_t segment, uint16_t offset) const { return memory_.Linear(segment, offset); }
  uint8_t PeekB(uint16_t segment, uint16_t offset) const { return memory_.PeekB(segment, offset); }
  uint16_t PeekW(uint16_t segment, uint16_t offset) const { return memory_.PeekW(segment, offset); }
  uint32_t PeekL(uint16_t segment, uint16_t offset) const { return memory_.PeekL(segment, offset); }
  void PokeB(uint16_t segment, uint16_t offset, uint8_t v) { memory_.PokeB(segment, offset, v); }
  void PokeW(uint16_t segment, uint16_t offset, uint16_t v) { memory_.PokeW(segment, offset, v); }
  void PokeL(uint16_t segment, uint16_t offset, uint32_t v) { memory_.PokeL(segment, offset, v); }

  // Time. Inside an event, EventTime is the event's own due time, so a device that
  // schedules its next step from it does not drift.
  Time Now() const;
  // Outside events, on the real clock, the time the machine has run its events to: what
  // the host brings in is then never stamped before an event that runs after it.
  Time EventTime() const override { return in_event_ ? event_time_ : host_->RealTime() ? ran_to_ : now_; }
  // What a device or the host brings in now is stamped at: the event time, and on the
  // real clock, outside events, the host's clock (input that wakes a sleep comes
  // before the machine has looked at the clock again).
  Time InputTime() override;
  // The time as the machine last looked: exact on the virtual clock, at most a few
  // calls old on the real one, where it does not ask the host's clock.
  Time RecentTime() const { return host_->RealTime() ? clock_seen_ : now_; }
  Time TimeOfDay() const;  // since midnight, wrapping at 24 h
  // The day of the calendar, the next at each midnight; day_of_week 0 is a Sunday.
  CivilDate Date(int* day_of_week) const;
  // The host's own date and time of day now, whichever clock the machine keeps: on the
  // virtual clock the machine's time of day is made up, the host's is not.
  CivilDate HostDate(Time* time_of_day);
  uint32_t BiosTicks();

  // Every call into the machine: devices catch up, due interrupts run.
  void Step() override;
  // The call only looked at something; enough of them in a row and the program is
  // waiting, so time moves on to the next thing that can happen.
  void IdlePoll() override;
  // Something happened that the program may react to.
  void Activity() override {
    idle_polls_ = 0;
    active_ = true;
  }
  void Delay(Time duration);
  // Runs the machine without the program until `t` (tests, and the program's waits).
  void RunUntil(Time t);
  // After the program: the UARTs go on shifting out what they were given, as the
  // hardware would; runs until they are empty, at most `limit`.
  void DrainOutput(Time limit = Milliseconds(100));

  // The CPU's interrupt flag and the interrupt vector table at 0000:0000.
  bool interrupts_enabled() const { return interrupts_enabled_; }
  void SetInterruptFlag(bool on);
  FarPtr GetVector(uint8_t vector);
  void SetVector(uint8_t vector, FarPtr p);
  FarPtr HandlerAddress(InterruptHandler handler);
  void DeliverInterrupts();

  // Keyboard: a key as the keyboard interrupt would store it (scan code << 8 | char);
  // false when the BIOS buffer is full and the PC would beep.
  bool PushKey(uint16_t key);
  bool KeyWaiting() override;
  uint16_t TakeKey() override;

  // The program's heap, taken from the machine so that it goes with it.
  void* GetMem(uint16_t size);
  void FreeMem(void* p);

  // Program end. Exit procedures run once each, newest first, on every way out.
  void AddExitProc(ExitProc proc);
  [[noreturn]] void Halt(int code);
  [[noreturn]] void RunError(int code) override;
  bool ended() const { return ended_; }
  int exit_code() const { return exit_code_; }
  // A device ends the run (a script that failed), as a signal would: the program's
  // next call into the machine halts with `code` (not 0).
  void RequestStop(int code) { stop_request_ = code; }

  // Handlers of the BIOS and DOS interrupts the program calls (Intr).
  uint64_t call_count() const { return calls_; }

 private:
  // UartBoard
  void InterruptLine(int irq, bool level) override;

  void RunDue(Time limit);
  void WaitRealTime(Time next);
  void WaitRealTimeUntil(Time t, bool service);
  bool Sending() const;           // a UART has a character to send or on the wire
  bool CharacterAwaited() const;  // or the last of what comes in is on its way
  void InitBiosData();
  void TimerTick(Time due);
  void BiosTimerInterrupt();
  void BiosDefaultInterrupt();

  Host* host_;
  MachineConfig config_;
  Scheduler scheduler_;
  PortBus ports_;
  Pic8259 pic_;
  std::unique_ptr<Uart8250> uarts_[2];
  std::unique_ptr<Video> video_;
  std::unique_ptr<GamePort> game_port_;
  std::unique_ptr<Console> console_;
  std::map<int, std::string> text_buffers_;
  Memory memory_;

  Time now_{};  // virtual clock
  Time event_time_{};
  bool in_event_ = false;
  bool in_step_ = false;
  int in_interrupt_ = 0;
  int idle_polls_ = 0;
  bool active_ = false;  // Activity() since the last idle wait
  Time ahead_{};         // real clock: the time the machine has run ahead to
  Time host_seen_{};     // real clock: the host's clock at its last reading
  Time ran_to_{};        // the latest time events have been run to
  Time clock_seen_{};    // real clock: the machine's time then, or ahead_
  Time last_service_{};  // real clock: host time of the last Service
  uint64_t calls_ = 0;
  uint64_t next_tick_ = 0;  // number of the next timer tick since midnight
  Time tick_origin_{};      // machine time at which tick 0 of the current day fell

  bool interrupts_enabled_ = true;
  std::vector<InterruptHandler> handlers_;
  std::vector<ExitProc> exit_procs_;
  std::vector<std::unique_ptr<uint8_t[]>> heap_;
  size_t heap_used_ = 0;
  std::vector<size_t> heap_sizes_;  // of the blocks in heap_, in the same order
  int stop_request_ = 0;
  bool halting_ = false;  // the exit procedures are running
  bool ended_ = false;
  int exit_code_ = 0;
};

}  // namespace pc
