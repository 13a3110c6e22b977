// The ELM32x chip plugged into a COM port of the PC model. At the chip's own speed and
// 8N1 the bytes pass as they are, the UART pacing them; a PC set up otherwise hears
// (and sends) what the mismatched bits make, as on a real line.
#pragma once

#include <memory>
#include <string_view>

#include "devices/bit_line.h"
#include "devices/chip_board.h"
#include "devices/elm_chip.h"
#include "devices/scenario.h"
#include "pc/serial_device.h"

namespace pc {
class Machine;
}

namespace devices {

class ElmDevice : public pc::SerialDevice {
 public:
  ElmDevice(pc::Machine& machine, const Scenario& scenario);
  ~ElmDevice() override;

  void ReceiveFromPc(uint8_t byte, const pc::LineSettings& line) override;

  ElmChip& chip() { return chip_; }
  const ElmChip& chip() const { return chip_; }

 private:
  // The chip's transmit pin.
  void Transmit(std::string_view bytes);

  bool Matches(const pc::LineSettings& line) const;
  void PumpFromPc();
  void PumpToPc();

  FrameFormat chip_format_;
  ChipBoard board_;  // before the chip, which sets timers on it
  ElmChip chip_;
  BitLine from_pc_;
  BitLine to_pc_;
  pc::Time from_pc_lag_{};  // the PC's character time: how late its frames become known
  pc::Time to_pc_free_{};   // when the chip's transmitter is done with what it has
  pc::Time from_pc_pump_ = pc::kNever, to_pc_pump_ = pc::kNever;
};

std::unique_ptr<ElmDevice> MakeElmDevice(pc::Machine& machine, const Scenario& scenario);

}  // namespace devices
