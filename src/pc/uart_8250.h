// An 8250/16450 UART: no FIFO, a one-byte receive buffer that overruns, a transmit
// holding register in front of the shift register. Characters take their full time on
// the line in both directions at the programmed speed.
#pragma once

#include <cstdint>
#include <deque>

#include "pc/port_bus.h"
#include "pc/serial_device.h"
#include "pc/serial_tap.h"
#include "pc/time.h"
#include "pc/uart_registers.h"

namespace pc {

class Scheduler;

// What the UART sees of the machine: the time, the scheduler its characters' times go
// on, its interrupt line to the controller, and the count of what the program may
// react to.
class UartBoard {
 public:
  virtual ~UartBoard() = default;
  // Inside an event, the event's own due time.
  virtual Time EventTime() const = 0;
  // What comes in from the line's far side is stamped at.
  virtual Time InputTime() = 0;
  virtual Scheduler& scheduler() = 0;
  virtual void InterruptLine(int irq, bool level) = 0;
  virtual void Activity() = 0;
};

class Uart8250 : public IoDevice, public SerialLink {
 public:
  Uart8250(UartBoard& board, uint16_t base, int irq);

  uint8_t In(uint16_t port) override;
  void Out(uint16_t port, uint8_t value) override;

  void Plug(SerialDevice* device);
  SerialDevice* device() const { return device_; }
  // Null: nothing watches the line.
  void Tap(SerialTap* tap) { tap_ = tap; }
  SerialTap* tap() const { return tap_; }

  // SerialLink
  void SendToPc(uint8_t byte) override;
  const LineSettings& Line() const override { return line_; }
  size_t PendingToPc() const override { return incoming_.size(); }

  uint16_t base() const { return base_; }
  int irq() const { return irq_; }
  uint8_t ier() const { return ier_; }
  uint8_t mcr() const { return mcr_; }
  uint8_t lcr() const { return lcr_; }
  uint8_t lsr() const { return lsr_; }
  uint16_t divisor() const { return divisor_; }
  uint64_t overruns() const { return overruns_; }

 private:
  uint8_t ReadRbr();
  void WriteThr(uint8_t value);
  void StartShift();
  void ShiftDone();
  void ScheduleArrival(Time now);
  void Arrive();
  void ReceiveChar(uint8_t byte);
  void LineSettingsChanged();
  void UpdateIrq();
  Time CharTime() const;

  UartBoard& board_;
  uint16_t base_;
  int irq_;
  SerialDevice* device_ = nullptr;
  SerialTap* tap_ = nullptr;

  uint8_t rbr_ = 0, thr_ = 0, tsr_ = 0;
  uint8_t ier_ = 0, lcr_ = 0, mcr_ = 0, lsr_ = Lsr::ThrEmpty | Lsr::TxEmpty, scr_ = 0;
  uint16_t divisor_ = 0;
  bool thr_full_ = false, shifting_ = false, thre_irq_ = false;
  LineSettings line_;
  std::deque<uint8_t> incoming_;
  bool arrival_scheduled_ = false;
  Time line_free_at_{};
  uint64_t overruns_ = 0;
};

}  // namespace pc
