#include "devices/obd_car.h"

#include <algorithm>

namespace devices {

namespace {

constexpr uint8_t kPositive = 0x40;  // added to the service number in an answer
constexpr uint8_t kNegative = 0x7F;  // the answer's first byte when the unit refuses

void PushCode(std::vector<uint8_t>* data, uint16_t code) {
  data->push_back(static_cast<uint8_t>(code >> 8));
  data->push_back(static_cast<uint8_t>(code));
}

}  // namespace

void ObdCar::AnswerPid(size_t unit, uint8_t pid, std::vector<CarMessage>* out) const {
  const ControlUnit& u = car_.units[unit];
  std::vector<uint8_t> data{0x41, pid};
  if (pid % 0x20 == 0) {
    // Which of the next 32 PIDs the unit has; the last bit says the next range exists.
    auto has = [&](int p) { return (p == 0x01) || u.pids.count(static_cast<uint8_t>(p)) > 0; };
    auto beyond = [&](int p) {
      return std::any_of(u.pids.begin(), u.pids.end(), [&](const auto& e) { return e.first > p; });
    };
    if (pid != 0 && !beyond(pid)) return;
    uint32_t mask = 0;
    for (int i = 1; i <= 32; i++) {
      int p = pid + i;
      bool bit = i == 32 ? beyond(p) : has(p);
      if (bit) mask |= 1u << (32 - i);
    }
    for (int shift = 24; shift >= 0; shift -= 8) data.push_back(static_cast<uint8_t>(mask >> shift));
  } else if (pid == 0x01) {
    size_t count = std::min<size_t>(u.codes.size(), 127);
    data.push_back(static_cast<uint8_t>((u.lamp ? 0x80 : 0) | count));
    data.insert(data.end(), u.readiness.begin(), u.readiness.end());
  } else {
    auto it = u.pids.find(pid);
    if (it == u.pids.end()) return;
    data.insert(data.end(), it->second.begin(), it->second.end());
  }
  out->push_back({unit, std::move(data)});
}

void ObdCar::AnswerCodes(size_t unit, uint8_t service, const std::vector<uint16_t>& codes, bool can,
                         std::vector<CarMessage>* out) const {
  uint8_t answer = static_cast<uint8_t>(service + kPositive);
  if (can) {
    // ISO 15765-4 counts the codes and sends them all in one (segmented) message.
    std::vector<uint8_t> data{answer, static_cast<uint8_t>(std::min<size_t>(codes.size(), 255))};
    for (size_t i = 0; i < codes.size() && i < 255; i++) PushCode(&data, codes[i]);
    out->push_back({unit, std::move(data)});
    return;
  }
  // Three codes a frame, the last one filled with 0000; no codes is one empty frame.
  size_t i = 0;
  do {
    std::vector<uint8_t> data{answer};
    for (int k = 0; k < 3; k++, i++) PushCode(&data, i < codes.size() ? codes[i] : 0);
    out->push_back({unit, std::move(data)});
  } while (i < codes.size());
}

std::vector<CarMessage> ObdCar::Request(const std::vector<uint8_t>& request, bool can) {
  std::vector<CarMessage> out;
  if (request.empty()) return out;
  uint8_t service = request[0];
  for (size_t unit = 0; unit < car_.units.size(); unit++) {
    ControlUnit& u = car_.units[unit];
    if (auto refused = u.negative.find(service); refused != u.negative.end()) {
      // A refused request changes nothing in the unit, a clear included.
      out.push_back({unit, {kNegative, service, refused->second}});
      continue;
    }
    if (service == 0x01 && request.size() == 2) {
      AnswerPid(unit, request[1], &out);
    } else if (service == 0x03 && request.size() == 1) {
      AnswerCodes(unit, service, u.codes, can, &out);
    } else if (service == 0x07 && request.size() == 1) {
      AnswerCodes(unit, service, u.pending, can, &out);
    } else if (service == 0x04 && request.size() == 1) {
      u.codes.clear();
      u.pending.clear();
      u.lamp = false;
      out.push_back({unit, {static_cast<uint8_t>(service + kPositive)}});
    }
    // Anything else the units leave unanswered, as emission units do on the older buses.
  }
  return out;
}

}  // namespace devices
