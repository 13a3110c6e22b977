// Time on the machine: integer nanoseconds since the machine was switched on.
#pragma once

#include <compare>
#include <cstdint>

namespace pc {

struct Time {
  int64_t ns = 0;
  constexpr auto operator<=>(const Time&) const = default;
  constexpr Time operator+(Time d) const { return {ns + d.ns}; }
  constexpr Time operator-(Time d) const { return {ns - d.ns}; }
  constexpr Time& operator+=(Time d) {
    ns += d.ns;
    return *this;
  }
};

constexpr Time Nanoseconds(int64_t n) { return {n}; }
constexpr Time Microseconds(int64_t n) { return {n * 1000}; }
constexpr Time Milliseconds(int64_t n) { return {n * 1000000}; }
constexpr Time Seconds(int64_t n) { return {n * 1000000000}; }
constexpr Time kNever{INT64_MAX};

// One character on an asynchronous line: start bit, data, parity, stop bits.
constexpr Time CharacterTime(uint32_t baud, int bits = 10) {
  return {baud == 0 ? int64_t{1000000000} : int64_t{1000000000} * bits / baud};
}

}  // namespace pc
