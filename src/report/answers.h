// What the answers beyond the codes mean: the status and readiness of PID 01, the
// values of a freeze frame, the VIN, and the chip's battery voltage and protocol.
#pragma once

#include <cstdint>

#include "base/str255.h"

// "41 01 A B C D" as a unit's message data; false when it is not one.
bool ReadStatusMessage(const Str255& data, bool& lamp, uint8_t& count, uint8_t readiness[3]);

// The readiness monitors of bytes B, C and D: which the unit has, which have run.
struct Monitor {
  const char* name;
  bool supported;
  bool complete;
};
constexpr int kMonitorCount = 11;  // three continuous, eight others
// Bit 3 of byte B: the engine is a diesel, and the eight others are a diesel's.
bool CompressionIgnition(const uint8_t readiness[3]);
void ReadMonitors(const uint8_t readiness[3], Monitor monitors[kMonitorCount]);

// A freeze-frame value: the PID and the bytes the car kept.
constexpr int kMaxValueBytes = 16;
struct FreezeValue {
  uint8_t pid;
  uint8_t length;
  uint8_t bytes[kMaxValueBytes];
};
// One of the values a PID holds, as shown: `amount` a number (a state's number, with
// its words in `state`), in the unit `unit`.
struct FreezeShown {
  Str255 name;
  Str255 amount;
  Str255 unit;
  Str255 state;  // empty for a number
};
constexpr int kMaxShownPerPid = 8;
// The values the PID holds that the bytes carry, in the table's order: how many were put
// in `shown` (0 for a PID the table does not know or bytes too few for any).
int DecodeFreezeValue(const FreezeValue& value, FreezeShown shown[kMaxShownPerPid]);
// "42 PID 00" and the bytes behind it; false when the message is no such answer.
bool ReadFreezeMessage(const Str255& data, uint8_t pid, FreezeValue& value);
// The support bits of "42 nn 00" (nn = `base`): whether `pid` is among the 32 after it.
bool FreezePidSupported(const FreezeValue& support, uint8_t pid);

// One unit's answers to 09 02: on CAN one message with the count of items and the 17
// characters, on the slow buses five numbered messages of four bytes. False when they
// do not make 17 printable characters.
bool JoinVin(const Str255* messages, int count, Str255& vin);

// "12.6V" (or "12.6 V") to "12.6"; false when it is no voltage.
bool ReadVoltage(const Str255& reply, Str255& volts);
// "A6" or "6": the protocol's number and whether it was found by search; false else.
bool ReadProtocolNumber(const Str255& reply, bool& automatic, int& number);
// The protocol's name as the ELM327 gives it, "" for a number it does not have.
const char* ProtocolName(int number);
