// What the units answer beyond their codes for an inspection: service 09's calibration,
// name and in-use counters, service 06's test results; and what a clear resets of them.
#include <algorithm>

#include "devices/obd_car.h"

namespace devices {

namespace {

void PushWord(std::vector<uint8_t>* data, uint16_t word) {
  data->push_back(static_cast<uint8_t>(word >> 8));
  data->push_back(static_cast<uint8_t>(word));
}

// Text items of a fixed length, padded with zeros.
void PushText(std::vector<uint8_t>* data, const std::string& text, size_t length) {
  for (size_t i = 0; i < length; i++) data->push_back(i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
}

// On CAN one message, the count of items first; on the older buses messages of four
// bytes numbered from 1.
void PushItems(size_t unit, uint8_t pid, size_t items, const std::vector<uint8_t>& bytes, bool can,
               std::vector<CarMessage>* out) {
  if (can) {
    std::vector<uint8_t> data{0x49, pid, static_cast<uint8_t>(items)};
    data.insert(data.end(), bytes.begin(), bytes.end());
    out->push_back({unit, std::move(data)});
    return;
  }
  for (size_t at = 0, n = 1; at < bytes.size(); at += 4, n++) {
    std::vector<uint8_t> data{0x49, pid, static_cast<uint8_t>(n)};
    for (size_t k = at; k < at + 4; k++) data.push_back(k < bytes.size() ? bytes[k] : 0);
    out->push_back({unit, std::move(data)});
  }
}

uint8_t InUsePid(const ControlUnit& u) { return (u.readiness[0] & 0x08) ? 0x0B : 0x08; }

}  // namespace

bool ObdCar::HasVehicleInfo(const ControlUnit& u) const {
  return !u.vin.empty() || !u.calibration_ids.empty() || !u.cvns.empty() || !u.ecu_name.empty() || !u.in_use.empty();
}

void ObdCar::AnswerMoreVehicleInfo(size_t unit, uint8_t pid, bool can, std::vector<CarMessage>* out) const {
  const ControlUnit& u = car_.units[unit];
  std::vector<uint8_t> bytes;
  if (pid == 0x00) {
    std::set<int> present;
    if (!u.vin.empty()) present.insert(0x02);
    if (!u.calibration_ids.empty()) present.insert(0x04);
    if (!u.cvns.empty()) present.insert(0x06);
    if (!u.in_use.empty()) present.insert(InUsePid(u));
    if (!u.ecu_name.empty()) present.insert(0x0A);
    std::vector<uint8_t> data{0x49, 0x00};
    AppendSupport(0, present, &data);
    out->push_back({unit, std::move(data)});
  } else if (pid == 0x04 && !u.calibration_ids.empty()) {
    for (const std::string& id : u.calibration_ids) PushText(&bytes, id, 16);
    PushItems(unit, pid, u.calibration_ids.size(), bytes, can, out);
  } else if (pid == 0x06 && !u.cvns.empty()) {
    for (uint32_t cvn : u.cvns) {
      PushWord(&bytes, static_cast<uint16_t>(cvn >> 16));
      PushWord(&bytes, static_cast<uint16_t>(cvn));
    }
    PushItems(unit, pid, u.cvns.size(), bytes, can, out);
  } else if (pid == 0x0A && !u.ecu_name.empty()) {
    PushText(&bytes, u.ecu_name, 20);
    PushItems(unit, pid, 1, bytes, can, out);
  } else if (pid == InUsePid(u) && !u.in_use.empty()) {
    for (uint16_t counter : u.in_use) PushWord(&bytes, counter);
    PushItems(unit, pid, u.in_use.size(), bytes, can, out);
  }
}

void ObdCar::AnswerTests(size_t unit, uint8_t id, bool can, std::vector<CarMessage>* out) const {
  const ControlUnit& u = car_.units[unit];
  if (u.tests.empty()) return;
  // On CAN the IDs are the monitors'; on the older buses the tests'.
  if (id % 0x20 == 0) {
    std::set<int> present;
    // A test ID of 20, 40... is one the older form cannot ask for: left out there.
    for (const MonitorTest& t : u.tests) {
      if (can || t.tid % 0x20 != 0) present.insert(can ? t.mid : t.tid);
    }
    std::vector<uint8_t> data{0x46, id};
    if (!AppendSupport(id, present, &data)) return;
    out->push_back({unit, std::move(data)});
    return;
  }
  if (can) {
    std::vector<uint8_t> data{0x46};
    for (const MonitorTest& t : u.tests) {
      if (t.mid != id) continue;
      data.insert(data.end(), {t.mid, t.tid, t.scaling});
      PushWord(&data, t.value);
      PushWord(&data, t.min);
      PushWord(&data, t.max);
    }
    if (data.size() > 1) out->push_back({unit, std::move(data)});
    return;
  }
  for (const MonitorTest& t : u.tests) {
    if (t.tid != id) continue;
    bool minimum = t.max == 0xFFFF && t.min != 0;
    std::vector<uint8_t> data{0x46, t.tid, static_cast<uint8_t>((t.mid & 0x7F) | (minimum ? 0x80 : 0))};
    PushWord(&data, t.value);
    PushWord(&data, minimum ? t.min : t.max);
    out->push_back({unit, std::move(data)});
  }
}

// The counters since the clear start again, and so do this drive cycle's monitors and
// the test results; the counters with the lamp on stop at zero, the lamp being off.
void ObdCar::ClearInspection(ControlUnit& u) {
  for (uint8_t pid : {0x21, 0x30, 0x31, 0x4D, 0x4E}) {
    auto it = u.pids.find(pid);
    if (it != u.pids.end()) std::fill(it->second.begin(), it->second.end(), 0);
  }
  if (auto it = u.pids.find(0x41); it != u.pids.end() && it->second.size() == 4) {
    std::vector<uint8_t>& cycle = it->second;
    cycle[1] = static_cast<uint8_t>((cycle[1] & 0x0F) | (cycle[1] & 0x07) << 4);
    cycle[3] = cycle[2];
  }
  for (MonitorTest& t : u.tests) t.value = t.min = t.max = 0;
}

}  // namespace devices
