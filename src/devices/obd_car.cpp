#include "devices/obd_car.h"

#include <algorithm>
#include <set>

#include "devices/engine.h"

namespace devices {

namespace {

constexpr uint8_t kPositive = 0x40;  // added to the service number in an answer
constexpr uint8_t kNegative = 0x7F;  // the answer's first byte when the unit refuses

void PushCode(std::vector<uint8_t>* data, uint16_t code) {
  data->push_back(static_cast<uint8_t>(code >> 8));
  data->push_back(static_cast<uint8_t>(code));
}

std::set<int> Keys(const std::map<uint8_t, std::vector<uint8_t>>& pids) {
  std::set<int> keys;
  for (const auto& entry : pids) keys.insert(entry.first);
  return keys;
}

}  // namespace

bool AppendSupport(uint8_t base, const std::set<int>& present, std::vector<uint8_t>* data) {
  auto beyond = [&](int p) { return present.upper_bound(p) != present.end(); };
  if (base != 0 && !beyond(base)) return false;
  uint32_t mask = 0;
  for (int i = 1; i <= 32; i++) {
    int p = base + i;
    bool bit = i == 32 ? beyond(p) : present.count(p) > 0;
    if (bit) mask |= 1u << (32 - i);
  }
  for (int shift = 24; shift >= 0; shift -= 8) data->push_back(static_cast<uint8_t>(mask >> shift));
  return true;
}

void ObdCar::AnswerPid(size_t unit, uint8_t pid, std::vector<CarMessage>* out) const {
  const ControlUnit& u = car_.units[unit];
  std::vector<uint8_t> data{0x41, pid};
  if (pid % 0x20 == 0) {
    // Which of the next 32 PIDs the unit has; the last bit says the next range exists.
    std::set<int> present = Keys(u.pids);
    if (u.engine_runs) present.insert(EnginePids().begin(), EnginePids().end());
    present.insert(0x01);
    if (u.freeze_pid) present.insert(0x02);
    if (!AppendSupport(pid, present, &data)) return;
  } else if (pid == 0x02 && u.freeze_pid) {
    PushCode(&data, u.freeze_code);
  } else if (pid == 0x01) {
    size_t count = std::min<size_t>(u.codes.size(), 127);
    data.push_back(static_cast<uint8_t>((u.lamp ? 0x80 : 0) | count));
    data.insert(data.end(), u.readiness.begin(), u.readiness.end());
  } else {
    std::vector<uint8_t> running;
    if (u.engine_runs && EnginePid(EngineAt(now_), pid, &running)) {
      data.insert(data.end(), running.begin(), running.end());
    } else if (auto it = u.pids.find(pid); it != u.pids.end()) {
      data.insert(data.end(), it->second.begin(), it->second.end());
    } else {
      return;
    }
  }
  out->push_back({unit, std::move(data)});
}

void ObdCar::AnswerPids(size_t unit, const std::vector<uint8_t>& request, bool can,
                        std::vector<CarMessage>* out) const {
  std::vector<CarMessage> each;
  for (size_t i = 1; i < request.size(); i++) AnswerPid(unit, request[i], &each);
  if (!can) {
    out->insert(out->end(), each.begin(), each.end());
    return;
  }
  if (each.empty()) return;
  CarMessage joined{unit, {0x41}};
  for (const CarMessage& m : each) joined.data.insert(joined.data.end(), m.data.begin() + 1, m.data.end());
  out->push_back(std::move(joined));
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
    } else if (service == 0x01 && request.size() >= 3 && request.size() <= 7) {
      AnswerPids(unit, request, can, &out);
    } else if (service == 0x03 && request.size() == 1) {
      AnswerCodes(unit, service, u.codes, can, &out);
    } else if (service == 0x07 && request.size() == 1) {
      AnswerCodes(unit, service, u.pending, can, &out);
    } else if (service == 0x04 && request.size() == 1) {
      Clear(u);
      out.push_back({unit, {static_cast<uint8_t>(service + kPositive)}});
    } else if (service == 0x0A && request.size() == 1) {
      if (u.has_permanent) AnswerCodes(unit, service, u.permanent, can, &out);
    } else if (service == 0x02 && request.size() == 3) {
      AnswerFreezeFrame(unit, request[1], request[2], &out);
    } else if (service == 0x09 && request.size() == 2) {
      AnswerVehicleInfo(unit, request[1], can, &out);
    } else if (service == 0x06 && request.size() == 2) {
      AnswerTests(unit, request[1], can, &out);
    }
    // Anything else the units leave unanswered, as emission units do on the older buses.
  }
  return out;
}

// What a clear takes: the codes but the permanent ones, the lamp, the freeze frame; the
// monitors start again where the car says.
void ObdCar::Clear(ControlUnit& u) {
  u.codes.clear();
  u.pending.clear();
  u.lamp = false;
  u.freeze_code = 0;
  u.freeze.clear();
  if (u.has_readiness_after_clear) u.readiness = u.readiness_after_clear;
  ClearInspection(u);
}

void ObdCar::AnswerFreezeFrame(size_t unit, uint8_t pid, uint8_t frame, std::vector<CarMessage>* out) const {
  const ControlUnit& u = car_.units[unit];
  // Only frame 0, and only while a code has stored one.
  if (frame != 0 || u.freeze_code == 0) return;
  std::vector<uint8_t> data{0x42, pid, frame};
  if (pid % 0x20 == 0) {
    std::set<int> present = Keys(u.freeze);
    present.insert(0x02);
    if (!AppendSupport(pid, present, &data)) return;
  } else if (pid == 0x02) {
    PushCode(&data, u.freeze_code);
  } else {
    auto it = u.freeze.find(pid);
    if (it == u.freeze.end()) return;
    data.insert(data.end(), it->second.begin(), it->second.end());
  }
  out->push_back({unit, std::move(data)});
}

void ObdCar::AnswerVehicleInfo(size_t unit, uint8_t pid, bool can, std::vector<CarMessage>* out) const {
  const ControlUnit& u = car_.units[unit];
  if (!HasVehicleInfo(u)) return;
  if (pid != 0x02 || u.vin.empty()) {
    AnswerMoreVehicleInfo(unit, pid, can, out);
    return;
  }
  if (can) {
    // One message: the number of data items (1), then the 17 characters.
    std::vector<uint8_t> data{0x49, 0x02, 0x01};
    data.insert(data.end(), u.vin.begin(), u.vin.end());
    out->push_back({unit, std::move(data)});
    return;
  }
  // Five messages of four bytes each, numbered from 1; the first padded in front.
  std::string padded = std::string(20 - std::min<size_t>(u.vin.size(), 20), '\0') + u.vin;
  for (uint8_t n = 1; n <= 5; n++) {
    std::vector<uint8_t> data{0x49, 0x02, n};
    for (int k = 0; k < 4; k++) data.push_back(static_cast<uint8_t>(padded[4 * (n - 1) + k]));
    out->push_back({unit, std::move(data)});
  }
}

}  // namespace devices
