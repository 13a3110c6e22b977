// The reading of live values: which PIDs each unit has, and rounds of requests for the
// chosen ones, as many in one request as the bus allows.
#pragma once

#include <cstdint>
#include <string>

#include "obd/pids.h"

constexpr int kMaxLiveUnits = 8;
constexpr int kMaxLivePids = 48;
constexpr int kMaxLiveBytes = 16;

struct LivePid {
  uint8_t number;
  const obd::Pid* pid;
  int unit;  // the first unit that has it
  uint8_t bytes[kMaxLiveBytes];
  int length;  // of this round; 0: no answer
};

struct LiveCar {
  bool can;
  bool elm327;
  int unit_count;
  std::string units[kMaxLiveUnits];      // as the headers name them
  uint8_t support[kMaxLiveUnits][8][4];  // each unit's bits of 01 00, 01 20, ... 01 E0
  int pid_count;
  LivePid pids[kMaxLivePids];
  long requests, values;  // so far
};

extern LiveCar Live;

// Hundredths of a second since midnight, by DOS.
long Clock();

// The headers on, the spaces off, the protocol's kind learnt; false when the adapter
// does not take it (`problem` says why).
bool PrepareAdapter(std::string& problem);
// Each unit's support bits; false when no unit answered "01 00".
bool FindSupported(std::string& problem);
// Whether unit `unit` has `pid`; the first unit that has it, or -1.
bool UnitHas(int unit, uint8_t pid);
int UnitWith(uint8_t pid);
// The headers and spaces as they were before.
void RestoreAdapter();
// The chosen PIDs the car has, in order; those it has not are said once, on standard error.
void Choose(const uint8_t* wanted, int count);
// A useful set of what the car has: the engine's main values first.
void ChooseDefault();

enum class RoundEnd : uint8_t { kRead, kLost };
// One request after another for every chosen PID; kLost when the adapter did not
// answer a request twice over (`problem` says so).
RoundEnd ReadRound(std::string& problem);
