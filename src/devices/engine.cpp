/*
 * Simulates a petrol engine and its drive as a pure function of the time since the ignition came
 * on, and encodes the result as OBD data bytes. EngineAt works out temperatures first, then speed,
 * gear and engine speed, and from these load, air flow and mixture; EnginePid scales one value of
 * that state for the wire. Nothing is kept between calls, so the same time gives the same answer.
 */
#include "devices/engine.h"

#include <algorithm>
#include <cmath>

namespace devices {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kAmbient = 15;
constexpr double kThermostat = 88;
constexpr double kIdle = 750;
constexpr double kBaro = 101;
// Engine turns per km/h in each gear, first to fifth.
constexpr double kRpmPerKmh[] = {0, 140, 78, 52, 39, 31};
// Where the drive starts to repeat, and how long a round of it is.
constexpr double kWarmUp = 30;
// Must equal the end of the last phase: a time that no phase covers would leave the car standing.
constexpr double kRound = 260;

struct Phase {
  double start, end;
  double from_speed, to_speed;  // km/h
};
// One round after the warm-up: pull away, cruise, speed up, cruise, brake, stand.
constexpr Phase kPhases[] = {{0, 15, 0, 50},    {15, 75, 50, 50},  {75, 90, 50, 90},
                             {90, 190, 90, 90}, {190, 215, 90, 0}, {215, 260, 0, 0}};

// The result indexes kRpmPerKmh, so it must stay within 0 to 5. At 50 km/h it is fourth gear, 50 *
// 39 = 1950 rpm.
int GearFor(double speed) {
  if (speed < 1) return 0;
  if (speed < 18) return 1;
  if (speed < 32) return 2;
  if (speed < 48) return 3;
  if (speed < 66) return 4;
  return 5;
}

uint8_t Clamp(double value) { return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L)); }
// High byte first: 2790 rpm, passed in as 11160, becomes 0x2B 0x98.
void Push16(std::vector<uint8_t>* bytes, double value) {
  long raw = std::clamp(std::lround(value), 0L, 65535L);
  bytes->push_back(static_cast<uint8_t>(raw >> 8));
  bytes->push_back(static_cast<uint8_t>(raw));
}
uint8_t PercentByte(double percent) { return Clamp(percent * 255 / 100); }
// Zero trim is 128; 1.6 % gives 130 and -3.1 % gives 124.
uint8_t TrimByte(double percent) { return Clamp(percent * 128 / 100 + 128); }

}  // namespace

EngineState EngineAt(pc::Time since_ignition) {
  EngineState st{};
  double t = static_cast<double>(since_ignition.ns) / 1e9;
  st.seconds = t;
  // Rises from 0 towards 1, reaching 0.63 after 240 s, when the coolant is at about 61 degrees.
  double warmth = 1 - std::exp(-t / 240);
  st.coolant = kThermostat - (kThermostat - kAmbient) * (1 - warmth);
  if (st.coolant > kThermostat - 3) st.coolant += 1.5 * std::sin(t / 40);  // the thermostat opening and closing
  st.oil = kThermostat + 2 - (kThermostat + 2 - kAmbient) * std::exp(-t / 420);
  st.intake = kAmbient + 8 * warmth;
  st.fuel_level = 62 - t / 600;
  st.module_volts = 14.1 + 0.1 * std::sin(t / 7);

  // Where the drive is, the speed and whether it rises or falls.
  double accel = 0;  // km/h a second
  if (t >= kWarmUp) {
    // At t = 295 the place in the round is 265 - 260 = 5 s, a third of the way through pulling
    // away: 16.7 km/h, gaining 3.3 km/h a second.
    double p = std::fmod(t - kWarmUp, kRound);
    for (const Phase& phase : kPhases) {
      if (p < phase.start || p >= phase.end) continue;
      double f = (p - phase.start) / (phase.end - phase.start);
      st.speed = phase.from_speed + (phase.to_speed - phase.from_speed) * f;
      accel = (phase.to_speed - phase.from_speed) / (phase.end - phase.start);
    }
  }
  st.gear = GearFor(st.speed);
  double idle = kIdle + 450 * std::exp(-t / 90);       // the fast idle of a cold engine
  // Rises from 250 rpm to the fast idle without a jump at 1.5 s.
  if (t < 1.5) idle = 250 + (idle - 250) * (t / 1.5);  // cranking, then catching
  st.rpm = std::max(idle, st.speed * kRpmPerKmh[st.gear]);
  if (st.gear == 1 && accel > 0) st.rpm = std::max(st.rpm, 1300.0);  // the clutch slipping
  st.rpm += 8 * std::sin(t * 3.1);

  bool braking = accel < 0;
  bool pulling = accel > 0;
  // 14 is the closed throttle, which PIDs 0x45 and 0x49 subtract again; change them together.
  st.throttle = 14 + (pulling ? 22 : (st.speed > 0 && !braking ? 6 + st.speed / 10 : 0));
  st.load = braking ? 12 : (pulling ? 68 : (st.speed > 0 ? 28 + st.speed / 5 : 24));
  st.map = 22 + (kBaro - 22) * st.load / 100;
  st.maf = st.rpm / 120 * 2.0 * 1.18 * st.load / 100;
  st.timing = braking ? 5 : (pulling ? 14 : (st.speed > 0 ? 28 : 10));
  st.catalyst = kAmbient + (380 + 3 * st.load) * (1 - std::exp(-t / 120));

  // The loop closes once the coolant is warm enough and the engine has run a minute;
  // on deceleration the fuel is cut and the sensor reads lean.
  bool closed = st.coolant > 40 && t > 60;
  // The coolant passes 40 degrees after about 100 s, so from a start at kAmbient it is the
  // temperature that decides and not the minute. The values are the standard's status bits for PID
  // 0x03.
  st.fuel_system = closed ? (braking ? 4 : 2) : 1;
  st.long_trim = 1.6;
  double frequency = 0.5 + st.rpm / 2000;  // the sensor switches faster with more flow
  // tanh flattens the sine into something near a square wave, as the sensor jumps between rich and
  // lean. The trim has the opposite sign: a rich reading takes fuel away.
  double wave = std::tanh(3 * std::sin(2 * kPi * frequency * t));
  if (st.fuel_system == 2) {
    st.o2_upstream = 0.45 + 0.38 * wave;
    st.short_trim = -3.1 * wave;
  } else {
    st.o2_upstream = st.fuel_system == 4 ? 0.08 : 0.78;
    st.short_trim = 0;
  }
  st.o2_downstream = closed ? 0.66 + 0.02 * std::sin(t / 5) : 0.1 + 0.5 * warmth;
  return st;
}

// Returns false with `bytes` empty for a PID it does not know. A new case also needs its number in
// EnginePids, which has to name the same set.
bool EnginePid(const EngineState& st, uint8_t pid, std::vector<uint8_t>* bytes) {
  bytes->clear();
  switch (pid) {
    case 0x03: *bytes = {st.fuel_system, 0x00}; break;
    case 0x04: bytes->push_back(PercentByte(st.load)); break;
    // Temperatures are sent 40 higher so that the byte can go down to -40: 88 degrees is 128.
    case 0x05: bytes->push_back(Clamp(st.coolant + 40)); break;
    case 0x06: bytes->push_back(TrimByte(st.short_trim)); break;
    case 0x07: bytes->push_back(TrimByte(st.long_trim)); break;
    case 0x0B: bytes->push_back(Clamp(st.map)); break;
    case 0x0C: Push16(bytes, st.rpm * 4); break;
    case 0x0D: bytes->push_back(Clamp(st.speed)); break;
    case 0x0E: bytes->push_back(Clamp((st.timing + 64) * 2)); break;
    case 0x0F: bytes->push_back(Clamp(st.intake + 40)); break;
    case 0x10: Push16(bytes, st.maf * 100); break;
    case 0x11: bytes->push_back(PercentByte(st.throttle)); break;
    case 0x13: bytes->push_back(0x03); break;  // bank 1, sensors 1 and 2
    case 0x14: *bytes = {Clamp(st.o2_upstream * 200), TrimByte(st.short_trim)}; break;
    // 0xFF in place of a trim says that this sensor is not used for it.
    case 0x15: *bytes = {Clamp(st.o2_downstream * 200), 0xFF}; break;
    case 0x1C: bytes->push_back(0x06); break;  // EOBD
    // Stays at 65535 after some 18 hours, as Push16 clamps and does not wrap.
    case 0x1F: Push16(bytes, st.seconds); break;
    case 0x21: Push16(bytes, 0); break;
    case 0x2F: bytes->push_back(PercentByte(st.fuel_level)); break;
    case 0x33: bytes->push_back(Clamp(kBaro)); break;
    case 0x3C: Push16(bytes, (st.catalyst + 40) * 10); break;
    case 0x42: Push16(bytes, st.module_volts * 1000); break;
    case 0x44: Push16(bytes, (st.fuel_system == 2 ? 1.0 : 0.92) * 32768); break;
    case 0x45: bytes->push_back(PercentByte((st.throttle - 14) * 100 / 86)); break;
    case 0x46: bytes->push_back(Clamp(kAmbient + 40)); break;
    case 0x49: bytes->push_back(PercentByte(15 + (st.throttle - 14) * 0.9)); break;
    case 0x4C: bytes->push_back(PercentByte(st.throttle)); break;
    case 0x5C: bytes->push_back(Clamp(st.oil + 40)); break;
    default: return false;
  }
  return true;
}

const std::vector<uint8_t>& EnginePids() {
  static const std::vector<uint8_t> kPids = {0x03, 0x04, 0x05, 0x06, 0x07, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
                                             0x10, 0x11, 0x13, 0x14, 0x15, 0x1C, 0x1F, 0x21, 0x2F, 0x33,
                                             0x3C, 0x42, 0x44, 0x45, 0x46, 0x49, 0x4C, 0x5C};
  return kPids;
}

}  // namespace devices
