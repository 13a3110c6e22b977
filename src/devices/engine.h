// A petrol engine on a drive, as a function of the time since the ignition came on:
// a cold start, the warm-up at a fast idle, then, over and over, pulling away, a cruise
// at 50 and at 90 km/h, braking and a stop. Every value follows from the same moment,
// so that they agree with each other (speed from rpm and gear, coolant rising to the
// thermostat, the trims near zero, the oxygen sensor switching once the loop closes),
// and the same time always gives the same bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "pc/time.h"

namespace devices {

struct EngineState {
  double seconds;  // since the ignition came on
  double rpm;
  double speed;                           // km/h
  int gear;                               // 0: neutral
  double throttle, load;                  // %
  double coolant, intake, oil, catalyst;  // C
  double maf;                             // g/s
  double map;                             // kPa
  double timing;                          // degrees before top dead centre
  double short_trim, long_trim;           // %
  double o2_upstream, o2_downstream;      // V
  double fuel_level;                      // %
  double module_volts;
  uint8_t fuel_system;  // PID 03's state: 1 open loop cold, 2 closed loop, 4 open loop on deceleration
};

EngineState EngineAt(pc::Time since_ignition);

// The bytes of service 01 PID `pid` at that moment; false for a PID the engine does not
// give.
bool EnginePid(const EngineState& state, uint8_t pid, std::vector<uint8_t>* bytes);
// The PIDs EnginePid gives.
const std::vector<uint8_t>& EnginePids();

}  // namespace devices
