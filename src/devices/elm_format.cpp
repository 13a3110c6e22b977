// How the chip writes what the units answered: the hexadecimal digits in its case,
// the slow buses' frames with their headers and check bytes, CAN's frames by its
// formatting settings; and the bytes a noisy clone adds.
#include <algorithm>

#include "base/hex.h"
#include "devices/elm_chip.h"

namespace devices {

namespace {

uint8_t Checksum(const std::vector<uint8_t>& bytes) {
  unsigned sum = 0;
  for (uint8_t byte : bytes) sum += byte;
  return static_cast<uint8_t>(sum);
}

}  // namespace

std::string ElmChip::Noise(NoisePlace place) const {
  if (scenario_.chip.noise != place || place == NoisePlace::kNone) return "";
  return std::string(1, static_cast<char>(scenario_.chip.noise_byte));
}

char ElmChip::Digit(unsigned value) const { return HexDigitOf(value, scenario_.chip.lowercase); }

std::string ElmChip::ThreeDigits(unsigned value) const { return {Digit(value >> 8), Digit(value >> 4), Digit(value)}; }

std::string ElmChip::Bytes(const std::vector<uint8_t>& bytes) const {
  std::string hex;
  for (uint8_t byte : bytes) {
    if (spaces_ && !hex.empty()) hex += ' ';
    hex += Digit(byte >> 4);
    hex += Digit(byte);
  }
  return hex;
}

std::vector<std::string> ElmChip::FormatMessage(const CarMessage& m, Protocol p) const {
  const ControlUnit& unit = car_.car().units[m.unit];
  if (!IsCanProtocol(p)) {
    if (!headers_) return {Bytes(m.data)};
    std::vector<uint8_t> frame;
    switch (p) {
      case Protocol::kJ1850Pwm: frame = {0x41, 0x6B, unit.address}; break;
      case Protocol::kKwp5Baud:
      case Protocol::kKwpFast: frame = {static_cast<uint8_t>(0x80 | m.data.size()), 0xF1, unit.address}; break;
      default: frame = {0x48, 0x6B, unit.address}; break;
    }
    frame.insert(frame.end(), m.data.begin(), m.data.end());
    bool j1850 = p == Protocol::kJ1850Pwm || p == Protocol::kJ1850Vpw;
    frame.push_back(j1850 ? J1850Crc(frame) : Checksum(frame));
    return {Bytes(frame)};
  }

  // ISO 15765-4: the unit's CAN identifier, then single or segmented frames of 8 bytes.
  // With the formatting off the chip shows every frame as it came, protocol byte and
  // padding, headers on or off.
  bool framed = headers_ || !can_formatting_;
  bool extended = p == Protocol::kCan29x500 || p == Protocol::kCan29x250;
  std::string id;
  if (!headers_) {
    id = "";
  } else if (extended) {
    id = Bytes({0x18, 0xDA, 0xF1, unit.address});
  } else {
    unsigned can_id = 0x7E8 + static_cast<unsigned>(m.unit);
    id = ThreeDigits(can_id);
  }
  std::string sep = spaces_ && !id.empty() ? " " : "";
  bool padded = scenario_.chip.padding || !headers_;
  auto can_frame = [&](std::vector<uint8_t> bytes) {
    if (padded) bytes.resize(8, 0x00);
    return id + sep + Bytes(bytes);
  };
  const std::vector<uint8_t>& d = m.data;
  if (d.size() <= 7) {
    if (!framed) return {Bytes(d)};
    std::vector<uint8_t> f{static_cast<uint8_t>(d.size())};
    f.insert(f.end(), d.begin(), d.end());
    return {can_frame(f)};
  }
  bool labels = framed || scenario_.chip.frame_labels;
  std::vector<std::string> lines;
  if (!framed && labels) lines.push_back(ThreeDigits(static_cast<unsigned>(d.size())));
  std::string label_sep = spaces_ ? " " : "";
  size_t pos = 0;
  for (int index = 0; pos < d.size(); index++) {
    size_t take = index == 0 ? 6 : 7;
    std::vector<uint8_t> part(d.begin() + static_cast<long>(pos),
                              d.begin() + static_cast<long>(std::min(d.size(), pos + take)));
    pos += take;
    if (framed) {
      std::vector<uint8_t> f;
      if (index == 0) {
        f = {static_cast<uint8_t>(0x10 | (d.size() >> 8)), static_cast<uint8_t>(d.size())};
      } else {
        f = {static_cast<uint8_t>(0x20 | (index & 15))};
      }
      f.insert(f.end(), part.begin(), part.end());
      lines.push_back(can_frame(f));
    } else if (labels) {
      lines.push_back(std::string(1, Digit(index)) + ":" + label_sep + Bytes(part));
    } else {
      lines.push_back(Bytes(part));
    }
  }
  return lines;
}

}  // namespace devices
