// The whole car as the report reads it: the adapter, then each unit's status and
// readiness, its stored, pending and permanent codes, its freeze frame and its VIN,
// kept for printing as text or as JSON.
#pragma once

#include <cstdint>

#include "base/str255.h"
#include "report/answers.h"
#include "report/beyond_codes.h"

constexpr int kMaxUnits = 8;
constexpr int kMaxFreezeValues = 64;

struct UnitReport {
  Str255 address;  // as the headers give it: "7E8", "18DAF110", "10"
  Section status;
  bool lamp;
  uint8_t count;  // the stored codes the unit counts
  uint8_t readiness[3];
  Section stored, pending, permanent;
  Str255 stored_codes, pending_codes, permanent_codes;  // raw code lists: four digits a code
  Section freeze;
  Str255 freeze_code;  // raw, the code that stored the frame
  int value_count;
  FreezeValue values[kMaxFreezeValues];
  Section vin;
  Str255 vin_text;
  UnitInspection inspection;
  Section status_after_clear;
  bool lamp_after_clear;
  uint8_t count_after_clear;
  uint8_t readiness_after_clear[3];  // the monitors as the status after the clear has them
};

struct CarReport {
  uint16_t year, month, day, hour, minute, second;
  Str255 identity;
  bool elm327;
  Section voltage;
  Str255 volts;
  Section protocol;
  bool protocol_automatic;
  int protocol_number;
  // What the car answered as a whole, service by service; per unit below.
  Section status, stored, pending, permanent, freeze, vin;
  int unit_count;
  bool units_left_out;  // more units answered than kMaxUnits: the others are not shown
  UnitReport units[kMaxUnits];
  Section clear;
  Section status_after_clear;
  bool simulated;  // the chip and car are the built-in simulation
};

extern CarReport Report;

// The adapter: its identity and, on an ELM327, its battery voltage; the headers on, so
// that every answer says which unit sent it. After DetectInterface.
void ReadAdapter();
// The car, section by section; once the status finds no unit, nothing more is asked.
void ReadCar();
// The counters since the clear, this drive cycle's monitors, services 09 and 06
// (read_beyond_codes.cpp); part of ReadCar.
void ReadInspection();
// "04", then the status again.
void ClearStoredCodes();
// The headers off again, as the chip was before the report.
void RestoreAdapter();
// Whether a section of the report, the adapter's or a unit's, could not be read (the
// clear's are not among them). A new section is added here too.
bool AnythingUnread();

// What a unit at this address usually is, "" when the address says nothing.
const char* UnitRole(const Str255& address);
