// The car behind the chip: control units that answer OBD-II requests (SAE J1979) with
// their stored codes, lamp and a few live values, and clear them when told.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

#include "devices/scenario.h"
#include "pc/time.h"

namespace devices {

// One message a control unit puts on the bus: the service's answer bytes.
struct CarMessage {
  size_t unit = 0;
  std::vector<uint8_t> data;
};

// Which of the 32 PIDs after `base` are among `present`; the last bit says a PID lies
// beyond them. False when the range holds none (past the first).
bool AppendSupport(uint8_t base, const std::set<int>& present, std::vector<uint8_t>* data);

class ObdCar {
 public:
  explicit ObdCar(Car car) : car_(std::move(car)) {}

  // The units' answers to a request, in the order they come; empty when no unit
  // answers. On CAN a unit answers in one message however long; on the older buses
  // service 03 and 07 answers come in frames of three codes. A unit that refuses a
  // service answers "7F service code" and does nothing.
  std::vector<CarMessage> Request(const std::vector<uint8_t>& request, bool can);

  // The time since the car's ignition came on, for an engine that runs.
  void set_now(pc::Time now) { now_ = now; }

  const Car& car() const { return car_; }
  Car& car() { return car_; }

 private:
  void AnswerPid(size_t unit, uint8_t pid, std::vector<CarMessage>* out) const;
  // Up to six PIDs in one request: on CAN one message of them all, on the older buses a
  // message for each.
  void AnswerPids(size_t unit, const std::vector<uint8_t>& request, bool can, std::vector<CarMessage>* out) const;
  void AnswerFreezeFrame(size_t unit, uint8_t pid, uint8_t frame, std::vector<CarMessage>* out) const;
  void AnswerVehicleInfo(size_t unit, uint8_t pid, bool can, std::vector<CarMessage>* out) const;
  // obd_beyond_codes.cpp: service 09 beyond the VIN, service 06, and what a clear resets of them.
  bool HasVehicleInfo(const ControlUnit& u) const;
  void AnswerMoreVehicleInfo(size_t unit, uint8_t pid, bool can, std::vector<CarMessage>* out) const;
  void AnswerTests(size_t unit, uint8_t id, bool can, std::vector<CarMessage>* out) const;
  static void ClearInspection(ControlUnit& u);
  static void Clear(ControlUnit& u);
  void AnswerCodes(size_t unit, uint8_t service, const std::vector<uint16_t>& codes, bool can,
                   std::vector<CarMessage>* out) const;

  Car car_;
  pc::Time now_{};
};

}  // namespace devices
