/*
 * Emulates the serial chip as a set of registers plus two independent character paths timed by
 * scheduler events. Outgoing bytes go from the holding register to the shift register, and reach
 * the device when the shift ends. Incoming bytes wait in a queue and enter the receive buffer one
 * character time apart. Both paths meet in the line status bits, from which the interrupt line is
 * worked out again after a change.
 */
#include "pc/uart_8250.h"

#include "pc/scheduler.h"

namespace pc {

using namespace uart;

Uart8250::Uart8250(UartBoard& board, uint16_t base, int irq) : board_(board), base_(base), irq_(irq) {}

void Uart8250::Plug(SerialDevice* device) {
  bool was_plugged = device_ != nullptr;
  device_ = device;
  if (device_) device_->Attach(this);
  // Putting null over null is not reported, while swapping one device for another reports a single
  // plugged event.
  if (tap_ && (was_plugged || device_)) tap_->Plugged(board_.EventTime(), device_ != nullptr);
}

// With 8 data bits, no parity and one stop bit a character is 10 bits, so 9600 baud gives
// 1,041,666 ns. The time is fixed when a character is scheduled; a later speed change affects only
// the characters after it.
Time Uart8250::CharTime() const { return pc::CharTime({line_.baud, lcr_, mcr_}); }

uint8_t Uart8250::In(uint16_t port) {
  switch (port - base_) {
    case kRbr:
      if (lcr_ & Lcr::Dlab) return static_cast<uint8_t>(divisor_);
      return ReadRbr();
    case kIer:
      if (lcr_ & Lcr::Dlab) return static_cast<uint8_t>(divisor_ >> 8);
      return ier_;
    case kIir: {
      // Causes are tested in priority order and only the first is reported. Reading clears just
      // the transmitter cause; the others last until LSR or RBR is read.
      uint8_t iir = Iir::NonePending;
      if ((ier_ & Ier::LineStatus) && (lsr_ & Lsr::Overrun))
        iir = Iir::LineStatus;
      else if ((ier_ & Ier::RxData) && (lsr_ & Lsr::DataReady))
        iir = Iir::RxData;
      else if ((ier_ & Ier::ThrEmpty) && thre_irq_) {
        iir = Iir::ThrEmpty;
        thre_irq_ = false;  // reading IIR clears it
        UpdateIrq();
      }
      return iir;
    }
    case kLcr: return lcr_;
    case kMcr: return mcr_;
    case kLsr: {
      uint8_t v = lsr_;
      lsr_ &= static_cast<uint8_t>(~Lsr::Overrun);  // error bits clear on read
      UpdateIrq();
      return v;
    }
    case kMsr: {
      // A plugged peer asserts CTS, DSR and DCD; loopback mirrors the outputs.
      if (mcr_ & Mcr::Loop) {
        return static_cast<uint8_t>(((mcr_ & Mcr::Rts) ? Msr::Cts : 0) | ((mcr_ & Mcr::Dtr) ? Msr::Dsr : 0) |
                                    ((mcr_ & Mcr::Out1) ? Msr::Ri : 0) | ((mcr_ & Mcr::Out2) ? Msr::Dcd : 0));
      }
      return device_ ? Msr::Cts | Msr::Dsr | Msr::Dcd : 0x00;
    }
    case kScr: return scr_;
  }
  return 0xFF;
}

void Uart8250::Out(uint16_t port, uint8_t value) {
  switch (port - base_) {
    case kThr:
      if (lcr_ & Lcr::Dlab) {
        // Each half of the divisor takes effect as it is written, so a speed made from one new and
        // one old byte can be announced in between.
        divisor_ = static_cast<uint16_t>((divisor_ & 0xFF00) | value);
        LineSettingsChanged();
      } else {
        WriteThr(value);
      }
      return;
    case kIer:
      if (lcr_ & Lcr::Dlab) {
        divisor_ = static_cast<uint16_t>((divisor_ & 0x00FF) | (value << 8));
        LineSettingsChanged();
      } else {
        // Enabling the THRE interrupt with the register empty raises it at once.
        if ((value & Ier::ThrEmpty) && !(ier_ & Ier::ThrEmpty) && (lsr_ & Lsr::ThrEmpty)) thre_irq_ = true;
        ier_ = value & 0x0F;
        UpdateIrq();
      }
      return;
    case kLcr:
      lcr_ = value;
      LineSettingsChanged();
      return;
    case kMcr:
      mcr_ = value & 0x1F;
      LineSettingsChanged();
      UpdateIrq();
      return;
    case kScr: scr_ = value; return;
    default: return;  // IIR, LSR and MSR are read-only here
  }
}

void Uart8250::LineSettingsChanged() {
  LineSettings next{divisor_ ? kClock / divisor_ : 0, lcr_, mcr_};
  // Rewriting a register with the value it already holds is not announced to the tap or the
  // device.
  if (next == line_) return;
  line_ = next;
  if (tap_) tap_->LineChanged(board_.EventTime(), line_);
  // A device hears nothing during loopback, but clearing the loop bit changes mcr_, so it then
  // receives the current settings.
  if (device_ && !(mcr_ & Mcr::Loop)) device_->LineChanged(line_);
}

uint8_t Uart8250::ReadRbr() {
  lsr_ &= static_cast<uint8_t>(~Lsr::DataReady);
  UpdateIrq();
  return rbr_;
}

void Uart8250::WriteThr(uint8_t value) {
  board_.Activity();
  thr_ = value;
  thr_full_ = true;
  thre_irq_ = false;
  lsr_ &= static_cast<uint8_t>(~(Lsr::ThrEmpty | Lsr::TxEmpty));
  // On an idle transmitter the byte moves on at once and the holding register is empty again,
  // leaving room for a second byte while the first is shifting.
  if (!shifting_) StartShift();
  UpdateIrq();
}

void Uart8250::StartShift() {
  tsr_ = thr_;
  thr_full_ = false;
  shifting_ = true;
  lsr_ |= Lsr::ThrEmpty;
  if (ier_ & Ier::ThrEmpty) thre_irq_ = true;
  board_.scheduler().At(board_.EventTime() + CharTime(), [this] { ShiftDone(); });
}

void Uart8250::ShiftDone() {
  uint8_t sent = tsr_;
  shifting_ = false;
  if (mcr_ & Mcr::Loop) {
    ReceiveChar(sent);
  } else {
    if (tap_) tap_->FromPc(board_.EventTime(), sent);
    if (device_) device_->ReceiveFromPc(sent, line_);
  }
  // A byte waiting in the holding register starts at this event's time, so consecutive characters
  // follow without a gap.
  if (thr_full_) {
    StartShift();
  } else {
    lsr_ |= Lsr::TxEmpty;
  }
  UpdateIrq();
}

void Uart8250::SendToPc(uint8_t byte) {
  const Time now = board_.InputTime();
  if (tap_) tap_->ToPc(now, byte);
  incoming_.push_back(byte);
  ScheduleArrival(now);
}

void Uart8250::ScheduleArrival(Time now) {
  // At most one arrival is in the scheduler; Arrive books the next, which keeps the queue in order
  // and times each byte at the speed then in force.
  if (arrival_scheduled_ || incoming_.empty()) return;
  // The byte takes a whole character time on the wire, after the one before it.
  Time start = line_free_at_ > now ? line_free_at_ : now;
  // Two bytes sent together at time 0 on a free line at 1 ms per character arrive at 1 ms and 2
  // ms.
  Time done = start + CharTime();
  line_free_at_ = done;
  arrival_scheduled_ = true;
  board_.scheduler().At(done, [this] { Arrive(); });
}

void Uart8250::Arrive() {
  arrival_scheduled_ = false;
  if (incoming_.empty()) return;
  uint8_t byte = incoming_.front();
  incoming_.pop_front();
  // In loopback the device's byte is taken off the queue and dropped, though it has still used its
  // time on the line.
  if (!(mcr_ & Mcr::Loop)) ReceiveChar(byte);
  ScheduleArrival(board_.EventTime());
}

void Uart8250::ReceiveChar(uint8_t byte) {
  board_.Activity();
  // An unread byte is replaced by the new one, and the overrun bit and counter record the loss.
  if (lsr_ & Lsr::DataReady) {
    lsr_ |= Lsr::Overrun;
    overruns_++;
  }
  rbr_ = byte;
  lsr_ |= Lsr::DataReady;
  UpdateIrq();
}

void Uart8250::UpdateIrq() {
  // The level is recomputed from all causes, so clearing one leaves the line high while another
  // enabled cause remains. Code that changes ier_, lsr_, mcr_ or thre_irq_ must call this
  // afterwards, or the line keeps its old level.
  bool request = ((ier_ & Ier::RxData) && (lsr_ & Lsr::DataReady)) ||
                 ((ier_ & Ier::LineStatus) && (lsr_ & Lsr::Overrun)) || ((ier_ & Ier::ThrEmpty) && thre_irq_);
  // OUT2 connects the UART's interrupt output to the bus on every PC serial card.
  board_.InterruptLine(irq_, request && (mcr_ & Mcr::Out2));
}

}  // namespace pc
