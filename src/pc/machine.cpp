#include "pc/machine.h"

#include <cstring>

#include "pc/bios_data.h"
#include "pc/console.h"
#include "pc/game_port.h"
#include "pc/game_port_bits.h"
#include "pc/pic_registers.h"
#include "pc/video.h"

namespace pc {

namespace {

Machine* current_machine = nullptr;

constexpr int64_t kPitHz = 1193182;
constexpr int64_t kTicksPerDay = 0x1800B0;
constexpr int64_t kDayNs = int64_t{86400} * 1000000000;

// Time of day, in ns since midnight, of BIOS tick number n.
int64_t TickTime(int64_t n) { return static_cast<int64_t>(static_cast<__int128>(n) * 65536 * 1000000000 / kPitHz); }
int64_t TicksAt(int64_t ns_of_day) {
  return static_cast<int64_t>(static_cast<__int128>(ns_of_day) * kPitHz / (int64_t{65536} * 1000000000));
}

}  // namespace

Machine::Machine(Host* host, MachineConfig config) : host_(host), config_(std::move(config)) {
  UartBoard& uart_board = *this;
  uarts_[0] = std::make_unique<Uart8250>(uart_board, uart::kCom1Base, uart::kCom1Irq);
  uarts_[1] = std::make_unique<Uart8250>(uart_board, uart::kCom2Base, uart::kCom2Irq);
  ports_.Map(pic::kCommandPort, pic::kMaskPort, &pic_);
  for (auto& u : uarts_) ports_.Map(u->base(), static_cast<uint16_t>(u->base() + uart::kPortCount - 1), u.get());
  video_ = std::make_unique<Video>(memory_, config_.adapter);
  ports_.Map(video_->first_port(), video_->last_port(), video_.get());
  game_port_ = std::make_unique<GamePort>();
  ports_.Map(game_port::kPort, game_port::kPort, game_port_.get());
  ConsoleBoard& console_board = *this;
  console_ = std::make_unique<Console>(console_board, *video_);
  InitBiosData();
  video_->Reset();

  // The timer: ticks fall at fixed times of day, so they never drift.
  int64_t tod = TimeOfDay().ns;
  int64_t n = TicksAt(tod);
  PokeL(bda::kSegment, bda::kTickCount, static_cast<uint32_t>(n));
  next_tick_ = static_cast<uint64_t>(n + 1);
  tick_origin_ = Time{-tod};
  Time first{tick_origin_.ns + TickTime(static_cast<int64_t>(next_tick_))};
  scheduler_.At(first, [this, first] { TimerTick(first); });
}

Machine::~Machine() {
  if (current_machine == this) current_machine = nullptr;
}

Machine* Machine::Current() { return current_machine; }
void Machine::MakeCurrent() { current_machine = this; }

void Machine::InitBiosData() {
  PokeW(bda::kSegment, bda::kCom1Base, uart::kCom1Base);
  PokeW(bda::kSegment, bda::kCom2Base, uart::kCom2Base);
  PokeW(bda::kSegment, bda::kKeyboardHead, bda::kKeyboardRingStart);  // head = tail: empty
  PokeW(bda::kSegment, bda::kKeyboardTail, bda::kKeyboardRingStart);
  PokeW(bda::kSegment, bda::kKeyboardBufferStart, bda::kKeyboardRingStart);
  PokeW(bda::kSegment, bda::kKeyboardBufferEnd, bda::kKeyboardRingEnd);
  // Every vector points at the BIOS; the program's own handlers replace some.
  for (int v = 0; v < 256; v++)
    SetVector(static_cast<uint8_t>(v), FarPtr{static_cast<uint16_t>(0xFF00 + v), kBiosSegment});
}

Time Machine::Now() const {
  if (!host_->RealTime()) return now_;
  Time host = host_->Now();
  return host > ahead_ ? host : ahead_;
}

Time Machine::InputTime() {
  if (in_event_ || !host_->RealTime()) return EventTime();
  // Not before an event that has run, and before the one still to run: a sleep that
  // ended late, or on its time-out and on input at once, was woken by what came first.
  Time at = host_->Now();
  Time next = scheduler_.NextDue();
  if (next <= at) at = next - Nanoseconds(1);
  if (at > ran_to_) ran_to_ = at;
  return ran_to_;
}

Time Machine::TimeOfDay() const {
  Time start = host_->RealTime() ? host_->TimeOfDayAtStart() : config_.time_of_day;
  int64_t ns = (start.ns + EventTime().ns) % kDayNs;
  return Time{ns < 0 ? ns + kDayNs : ns};
}

namespace {

// Days since 1970-01-01 of a date of the Gregorian calendar, and back.
int64_t DaysFromCivil(CivilDate d) {
  int64_t y = d.year - (d.month <= 2);
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  int64_t doy = (153 * (d.month + (d.month > 2 ? -3 : 9)) + 2) / 5 + d.day - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

CivilDate CivilFromDays(int64_t z) {
  z += 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {static_cast<int>(yoe + era * 400 + (month <= 2)), month, day};
}

// The day `since` (from midnight before `start`) falls on.
CivilDate DayAfter(CivilDate start, int64_t since, int* day_of_week) {
  int64_t days = DaysFromCivil(start) + (since >= 0 ? since / kDayNs : (since - kDayNs + 1) / kDayNs);
  if (day_of_week) *day_of_week = static_cast<int>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
  return CivilFromDays(days);
}

}  // namespace

CivilDate Machine::Date(int* day_of_week) const {
  Time start = host_->RealTime() ? host_->TimeOfDayAtStart() : config_.time_of_day;
  return DayAfter(host_->DateAtStart(), start.ns + EventTime().ns, day_of_week);
}

CivilDate Machine::HostDate(Time* time_of_day) {
  int64_t since = host_->TimeOfDayAtStart().ns + host_->Now().ns;
  int64_t ns = since % kDayNs;
  *time_of_day = Time{ns < 0 ? ns + kDayNs : ns};
  return DayAfter(host_->DateAtStart(), since, nullptr);
}

uint32_t Machine::BiosTicks() { return PeekL(bda::kSegment, bda::kTickCount); }

void Machine::TimerTick(Time due) {
  // The 8253's square wave: a new rising edge every tick.
  pic_.SetLine(0, false);
  pic_.SetLine(0, true);
  next_tick_++;
  if (static_cast<int64_t>(next_tick_) > kTicksPerDay) {  // a new day
    next_tick_ = 1;
    tick_origin_ = Time{tick_origin_.ns + kDayNs};
  }
  Time next{tick_origin_.ns + TickTime(static_cast<int64_t>(next_tick_))};
  (void)due;
  scheduler_.At(next, [this, next] { TimerTick(next); });
}

void Machine::BiosTimerInterrupt() {
  uint32_t t = BiosTicks() + 1;
  if (t >= kTicksPerDay) {
    t = 0;
    PokeB(bda::kSegment, bda::kMidnightFlag, 1);
  }
  PokeL(bda::kSegment, bda::kTickCount, t);
  ports_.Out(pic::kCommandPort, pic::kEoi);
}

void Machine::BiosDefaultInterrupt() {
  // The BIOS's catch-all for hardware interrupts nobody hooked ends them.
  ports_.Out(pic::kCommandPort, pic::kEoi);
}

void Machine::Step() {
  calls_++;
  if (in_step_ || in_interrupt_) return;
  in_step_ = true;
  if (!host_->RealTime()) {
    now_ += kCallCost;
  } else if ((calls_ & 63) == 0) {
    // The clock is asked now and then, not at every call: events and interrupts are a
    // few calls late at most.
    host_seen_ = host_->Now();
    clock_seen_ = host_seen_ > ahead_ ? host_seen_ : ahead_;
    if (clock_seen_ - last_service_ >= kServiceInterval) {
      last_service_ = clock_seen_;
      RunDue(clock_seen_);
      host_->Service();
    }
  }
  // The exit procedures run to their end: a stop that is already being obeyed would
  // cut them short at their first call (a log record half written).
  int stop = halting_ ? 0 : host_->PendingStop();
  if (stop == 0 && !halting_) stop = stop_request_;
  if (stop) {
    in_step_ = false;
    Halt(stop);
  }
  RunDue(host_->RealTime() ? clock_seen_ : now_);
  in_step_ = false;
}

void Machine::IdlePoll() {
  if (in_interrupt_ || ++idle_polls_ < kIdlePolls) return;
  idle_polls_ = 0;
  Time next = scheduler_.NextDue();
  if (host_->RealTime()) {
    active_ = false;
    const uint32_t ticks = BiosTicks();
    WaitRealTime(next);
    // Only the clock moved (the timer's tick, a device's own events): the program still
    // only waits, and it waits again after a look or two. A tick gets a few: a loop
    // that polls the keyboard and then waits for the next tick must see this one.
    if (!active_) idle_polls_ = kIdlePolls - (BiosTicks() != ticks ? kLooksAfterTick : 1);
  } else if (next != kNever && next > now_) {
    now_ = next;
    RunDue(now_);
  }
}

void Machine::WaitRealTime(Time next) {
  // The host's clock only goes forward: what was soon at its last reading still is,
  // and needs no new one.
  // Not while a UART sends: what it sends leaves for the host's world at once, where it
  // must not go early (the first byte of a command while a pad's stream ran ahead).
  const Time present = ran_to_ > host_seen_ ? ran_to_ : host_seen_;
  const bool close = next != kNever && next <= present + kRunAheadGap && !Sending();
  if (close && next > host_seen_ + kRunAhead) host_seen_ = host_->Now();
  if (close && next <= host_seen_ + kRunAhead) {
    // Due soon after the last: run ahead to it. The host is let in when the machine is
    // too far ahead and sleeps, which is at least every kRunAhead.
    if (next > ahead_) ahead_ = next;
    if (ahead_ > clock_seen_) clock_seen_ = ahead_;
  } else {
    // A character that arrives or leaves late holds up the program's answer to it.
    if (LineBusy()) {
      host_->WaitUntilOnTime(next);
    } else {
      host_->WaitUntil(next);
    }
    host_seen_ = host_->Now();
    clock_seen_ = host_seen_ > ahead_ ? host_seen_ : ahead_;
    last_service_ = clock_seen_;
  }
  RunDue(clock_seen_);
}

void Machine::WaitRealTimeUntil(Time t, bool service) {
  host_seen_ = host_->Now();
  clock_seen_ = host_seen_ > ahead_ ? host_seen_ : ahead_;
  RunDue(clock_seen_);
  if (service) host_->Service();
  // The end of the wait is one more thing due: run ahead to it as to an event, so a
  // wait does not undo a run ahead by sleeping until the host's clock is there.
  while (clock_seen_ < t) {
    Time next = scheduler_.NextDue();
    WaitRealTime(next < t ? next : t);
  }
}

void Machine::RunDue(Time limit) {
  if (limit > ran_to_) ran_to_ = limit;
  DeliverInterrupts();
  for (;;) {
    bool was = in_event_;
    Time was_time = event_time_;
    in_event_ = true;
    // The event sees its own due time, which RunOneDue sets before it runs it.
    bool ran = scheduler_.RunOneDue(limit, &event_time_);
    in_event_ = was;
    event_time_ = was_time;
    if (!ran) break;
    DeliverInterrupts();
  }
}

void Machine::Delay(Time duration) {
  Time until = Now() + duration;
  Activity();
  if (host_->RealTime()) {
    WaitRealTimeUntil(until, true);
    return;
  }
  RunUntil(until);
}

void Machine::RunUntil(Time t) {
  if (host_->RealTime()) {
    WaitRealTimeUntil(t, false);
    return;
  }
  // Event by event, each at its own time, as a busy wait on the CPU would see them.
  while (scheduler_.NextDue() <= t) {
    Time next = scheduler_.NextDue();
    if (next > now_) now_ = next;
    RunDue(now_);
  }
  if (t > now_) now_ = t;
  RunDue(now_);
}

void Machine::DrainOutput(Time limit) {
  Time until = Now() + limit;
  while (Sending() && Now() < until) RunUntil(Now() + Milliseconds(1));
}

bool Machine::LineBusy() const { return Sending() || uarts_[0]->PendingToPc() != 0 || uarts_[1]->PendingToPc() != 0; }

bool Machine::Sending() const { return !(uarts_[0]->lsr() & Lsr::TxEmpty) || !(uarts_[1]->lsr() & Lsr::TxEmpty); }

void Machine::SetInterruptFlag(bool on) {
  interrupts_enabled_ = on;
  if (on) DeliverInterrupts();
}

FarPtr Machine::GetVector(uint8_t v) { return FarPtr{PeekW(0, v * 4), PeekW(0, static_cast<uint16_t>(v * 4 + 2))}; }

void Machine::SetVector(uint8_t v, FarPtr p) {
  PokeW(0, static_cast<uint16_t>(v * 4), p.offset);
  PokeW(0, static_cast<uint16_t>(v * 4 + 2), p.segment);
}

FarPtr Machine::HandlerAddress(InterruptHandler handler) {
  for (size_t i = 0; i < handlers_.size(); i++) {
    if (handlers_[i] == handler) return FarPtr{static_cast<uint16_t>(0x100 + i * 16), kProgramCodeSegment};
  }
  handlers_.push_back(handler);
  return FarPtr{static_cast<uint16_t>(0x100 + (handlers_.size() - 1) * 16), kProgramCodeSegment};
}

void Machine::DeliverInterrupts() {
  int irq = 0;
  while (interrupts_enabled_ && !in_interrupt_ && pic_.Pending(&irq)) {
    uint8_t vector = pic_.Acknowledge(irq);
    FarPtr target = GetVector(vector);
    bool saved = interrupts_enabled_;
    interrupts_enabled_ = false;  // INT clears IF; IRET restores it
    in_interrupt_++;
    const bool program_handler = target.segment == kProgramCodeSegment && target.offset >= 0x100 &&
                                 (target.offset - 0x100) % 16 == 0 &&
                                 static_cast<size_t>((target.offset - 0x100) / 16) < handlers_.size();
    // On the real clock the BIOS's own tick is the clock moving, not news for a
    // program that waits.
    if (program_handler || vector != pic::IrqVector(0) || !host_->RealTime()) Activity();
    if (program_handler) {
      handlers_[(target.offset - 0x100) / 16]();
    } else if (vector == pic::IrqVector(0)) {
      BiosTimerInterrupt();
    } else {
      BiosDefaultInterrupt();
    }
    in_interrupt_--;
    interrupts_enabled_ = saved;
  }
}

bool Machine::PushKey(uint16_t key) {
  uint16_t head = PeekW(bda::kSegment, bda::kKeyboardHead);
  uint16_t tail = PeekW(bda::kSegment, bda::kKeyboardTail);
  uint16_t next = static_cast<uint16_t>(tail + 2);
  if (next >= bda::kKeyboardRingEnd) next = bda::kKeyboardRingStart;
  if (next == head) return false;  // 15 keys waiting: full
  PokeW(bda::kSegment, tail, key);
  PokeW(bda::kSegment, bda::kKeyboardTail, next);
  Activity();
  return true;
}

bool Machine::KeyWaiting() {
  return PeekW(bda::kSegment, bda::kKeyboardHead) != PeekW(bda::kSegment, bda::kKeyboardTail);
}

uint16_t Machine::TakeKey() {
  uint16_t head = PeekW(bda::kSegment, bda::kKeyboardHead);
  if (head == PeekW(bda::kSegment, bda::kKeyboardTail)) return 0;
  uint16_t key = PeekW(bda::kSegment, head);
  head = static_cast<uint16_t>(head + 2);
  if (head >= bda::kKeyboardRingEnd) head = bda::kKeyboardRingStart;
  PokeW(bda::kSegment, bda::kKeyboardHead, head);
  return key;
}

void* Machine::GetMem(uint16_t size) {
  // About what a small DOS program has left after its code, data and stack.
  constexpr size_t kHeapLimit = 400 * 1024;
  if (heap_used_ + size > kHeapLimit) RunError(203);
  heap_.push_back(std::make_unique<uint8_t[]>(size ? size : 1));
  heap_sizes_.push_back(size);
  heap_used_ += size;
  return heap_.back().get();
}

void Machine::FreeMem(void* p) {
  for (size_t i = 0; i < heap_.size(); i++) {
    if (heap_[i].get() == p) {
      // What is given back can be taken again, or every window would use up the heap.
      heap_used_ -= heap_sizes_[i];
      heap_.erase(heap_.begin() + static_cast<std::ptrdiff_t>(i));
      heap_sizes_.erase(heap_sizes_.begin() + static_cast<std::ptrdiff_t>(i));
      return;
    }
  }
}

void Machine::InterruptLine(int irq, bool level) { pic_.SetLine(irq, level); }

void Machine::AddExitProc(ExitProc proc) { exit_procs_.push_back(proc); }

void Machine::Halt(int code) {
  // An exit procedure that halts again ends the program with the new code; the
  // procedures not yet run still run, each once.
  if (!ended_) {
    exit_code_ = code;
    halting_ = true;
    while (!exit_procs_.empty()) {
      ExitProc p = exit_procs_.back();
      exit_procs_.pop_back();
      p();
    }
    ended_ = true;
  }
  throw ProgramEnd{exit_code_};
}

void Machine::RunError(int code) {
  std::string report = "Runtime error " + std::to_string(code) + ": ";
  switch (code) {
    case 2: report += "file not found"; break;
    case 3: report += "path not found"; break;
    case 4: report += "too many open files"; break;
    case 5: report += "file access denied"; break;
    case 6: report += "invalid file handle"; break;
    case 101: report += "disk write error"; break;
    case 103: report += "file not open"; break;
    case 203: report += "heap overflow"; break;
    default: report += "I/O error"; break;
  }
  report += ".\n";
  host_->WriteError(report);
  Halt(code);
}

}  // namespace pc
