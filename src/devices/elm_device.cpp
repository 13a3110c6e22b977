/*
 * Connects the chip to the PC's serial port by one of two paths in each direction. When both ends
 * agree on speed and frame, bytes pass straight through; otherwise each is put on a BitLine in the
 * sender's format and read back in the receiver's. The two pumps decode what is ready and set a
 * timer while something is still pending.
 */
#include "devices/elm_device.h"

#include "pc/machine.h"

namespace devices {

namespace {

FrameFormat ChipFormat(uint32_t baud) {
  FrameFormat f;
  f.baud = baud;
  return f;
}

}  // namespace

ElmDevice::ElmDevice(pc::Machine& machine, const Scenario& scenario)
    : chip_format_(ChipFormat(scenario.chip.baud)),
      board_(
          machine.scheduler(), [&machine] { return machine.EventTime(); },
          [this](std::string_view bytes) { Transmit(bytes); }),
      chip_(board_, scenario),
      from_pc_(chip_format_),
      to_pc_(chip_format_) {}

ElmDevice::~ElmDevice() = default;

bool ElmDevice::Matches(const pc::LineSettings& line) const {
  return line.baud == chip_format_.baud && FrameFormat::FromLine(line) == chip_format_;
}

void ElmDevice::ReceiveFromPc(uint8_t byte, const pc::LineSettings& line) {
  if (Matches(line)) {
    chip_.Receive(byte);
    return;
  }
  if (line.baud == 0) return;  // no clock on the PC's side: nothing goes out
  FrameFormat pc_format = FrameFormat::FromLine(line);
  from_pc_lag_ = pc_format.CharTime();
  // The frame is put on the line as having begun one PC character ago, so that it ends now.
  from_pc_.Send(board_.Now() - from_pc_lag_, byte, pc_format);
  PumpFromPc();
}

void ElmDevice::PumpFromPc() {
  // A frame is heard only once it has ended, so decode one PC character behind.
  pc::Time now = board_.Now();
  if (from_pc_pump_ <= now) from_pc_pump_ = pc::kNever;
  for (uint8_t byte : from_pc_.Decode(now - from_pc_lag_)) chip_.Receive(byte);
  pc::Time next = from_pc_.PendingUntil();
  if (next == pc::kNever) return;
  next = next + from_pc_lag_ + pc::Nanoseconds(1);
  // A pump is already due no later than this, so another timer would only repeat it.
  if (next >= from_pc_pump_) return;
  from_pc_pump_ = next;
  board_.At(next, [this] { PumpFromPc(); });
}

void ElmDevice::Transmit(std::string_view bytes) {
  if (!link_) return;
  const pc::LineSettings& line = link_->Line();
  if (Matches(line)) {
    for (char c : bytes) link_->SendToPc(static_cast<uint8_t>(c));
    return;
  }
  if (line.baud == 0) return;
  to_pc_.SetReceiver(FrameFormat::FromLine(line));
  for (char c : bytes) {
    // Characters queue behind the transmitter: at 38400 baud and 10 bits each takes about 260
    // microseconds, so two sent together start that far apart.
    pc::Time start = std::max(board_.Now(), to_pc_free_);
    to_pc_.Send(start, static_cast<uint8_t>(c), chip_format_);
    to_pc_free_ = start + chip_format_.CharTime();
  }
  PumpToPc();
}

void ElmDevice::PumpToPc() {
  pc::Time now = board_.Now();
  // A due time that has come is cleared first, or the test below would still see it and set no
  // further timer.
  if (to_pc_pump_ <= now) to_pc_pump_ = pc::kNever;
  if (link_) {
    for (uint8_t byte : to_pc_.Decode(now + pc::Nanoseconds(1))) link_->SendToPc(byte);
  }
  pc::Time next = to_pc_.PendingUntil();
  if (next == pc::kNever) return;
  next = next + pc::Nanoseconds(1);
  if (next >= to_pc_pump_) return;
  to_pc_pump_ = next;
  board_.At(next, [this] { PumpToPc(); });
}

std::unique_ptr<ElmDevice> MakeElmDevice(pc::Machine& machine, const Scenario& scenario) {
  return std::make_unique<ElmDevice>(machine, scenario);
}

}  // namespace devices
