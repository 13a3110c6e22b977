// The bus protocols the simulated chip and car speak, by the chip's numbers, and their
// names as the chip says them and a scenario may write them.
#pragma once

#include <cstdint>
#include <string_view>

namespace devices {

// OBD-II bus protocols by the chip's numbers (AT SP n).
enum class Protocol : uint8_t {
  kAuto = 0,
  kJ1850Pwm = 1,
  kJ1850Vpw = 2,
  kIso9141 = 3,
  kKwp5Baud = 4,
  kKwpFast = 5,
  kCan11x500 = 6,
  kCan29x500 = 7,
  kCan11x250 = 8,
  kCan29x250 = 9,
};
constexpr int kProtocolCount = 10;

// The chip's name for a protocol, as AT DP gives it.
const char* ProtocolName(Protocol p);
// Protocols that wake the bus with a slow or fast init and say "BUS INIT" doing so.
bool IsInitProtocol(Protocol p);
bool IsCanProtocol(Protocol p);

// A protocol named as the chip names it or by its short name ("CAN 11/500"), in any
// case; the automatic one only when `allow_auto`. False for any other name.
bool ProtocolFromName(std::string_view name, bool allow_auto, Protocol* out);

}  // namespace devices
