#include "devices/bit_line.h"

#include "pc/uart_registers.h"

namespace devices {

FrameFormat FrameFormat::FromLine(const pc::LineSettings& line) {
  FrameFormat f;
  f.baud = line.baud;
  f.data_bits = 5 + (line.lcr & pc::Lcr::WordLengthMask);
  f.stop_bits = (line.lcr & pc::Lcr::TwoStop) ? 2 : 1;  // 1.5 with five data bits: near enough
  if (line.lcr & pc::Lcr::Parity) {
    bool even = line.lcr & pc::Lcr::EvenParity, stick = line.lcr & pc::Lcr::StickParity;
    f.parity = stick ? (even ? Parity::kSpace : Parity::kMark) : (even ? Parity::kEven : Parity::kOdd);
  }
  return f;
}

void BitLine::Send(pc::Time start, uint8_t byte, const FrameFormat& sender) {
  Frame f{start, sender.BitTime(), {}};
  f.levels.push_back(false);  // start bit
  int ones = 0;
  for (int i = 0; i < sender.data_bits; i++) {
    bool bit = (byte >> i) & 1;
    ones += bit;
    f.levels.push_back(bit);
  }
  switch (sender.parity) {
    case FrameFormat::Parity::kNone: break;
    case FrameFormat::Parity::kOdd: f.levels.push_back(ones % 2 == 0); break;
    case FrameFormat::Parity::kEven: f.levels.push_back(ones % 2 == 1); break;
    case FrameFormat::Parity::kMark: f.levels.push_back(true); break;
    case FrameFormat::Parity::kSpace: f.levels.push_back(false); break;
  }
  for (int i = 0; i < sender.stop_bits; i++) f.levels.push_back(true);
  frames_.push_back(std::move(f));
}

bool BitLine::Level(pc::Time t) const {
  for (const Frame& f : frames_) {
    if (t < f.start) return true;  // idle between characters
    if (t < f.End()) return f.levels[static_cast<size_t>((t - f.start).ns / f.bit.ns)];
  }
  return true;
}

bool BitLine::NextStartEdge(pc::Time from, pc::Time* edge) const {
  for (const Frame& f : frames_) {
    // Every frame begins on a mark (an idle line or the stop bit before it).
    for (size_t i = 0; i < f.levels.size(); i++) {
      bool before = i == 0 || f.levels[i - 1];
      if (f.levels[i] || !before) continue;
      pc::Time t = f.start + pc::Time{f.bit.ns * static_cast<int64_t>(i)};
      if (t >= from) {
        *edge = t;
        return true;
      }
    }
  }
  return false;
}

pc::Time BitLine::SampleTime(pc::Time edge, int bit) const {
  // Mid-bit, as the receiver's 16x clock counts from the start edge.
  return edge + pc::Nanoseconds(static_cast<int64_t>(bit) * 1000000000 / rx_.baud + 500000000 / rx_.baud);
}

pc::Time BitLine::PendingUntil() const {
  pc::Time edge;
  if (!NextStartEdge(hunt_from_, &edge)) return pc::kNever;
  return SampleTime(edge, rx_.Bits() - rx_.stop_bits);
}

std::vector<uint8_t> BitLine::Decode(pc::Time before) {
  std::vector<uint8_t> out;
  pc::Time edge;
  while (NextStartEdge(hunt_from_, &edge)) {
    int stop = rx_.Bits() - rx_.stop_bits;  // the one stop bit a receiver checks
    if (SampleTime(edge, stop) >= before) break;
    if (Level(SampleTime(edge, 0))) {
      hunt_from_ = SampleTime(edge, 0);  // a glitch, not a start bit
      continue;
    }
    uint8_t byte = 0;
    for (int i = 0; i < rx_.data_bits; i++) {
      if (Level(SampleTime(edge, 1 + i))) byte = static_cast<uint8_t>(byte | (1 << i));
    }
    // Parity and framing errors are flagged by a real receiver but the byte is kept.
    out.push_back(byte);
    hunt_from_ = SampleTime(edge, stop);
  }
  while (!frames_.empty() && frames_.front().End() <= hunt_from_) frames_.pop_front();
  return out;
}

}  // namespace devices
