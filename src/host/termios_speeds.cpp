/*
 * Two parallel tables tie plain baud numbers to termios codes; a search in the first gives the
 * index into the second.
 */
#include "host/termios_speeds.h"

#include <iterator>

namespace host {

namespace {

constexpr uint32_t kBauds[] = {50,     75,     110,     134,     150,     200,     300,     600,     1200,    1800,
                               2400,   4800,   9600,    19200,   38400,   57600,   115200,  230400,  460800,  500000,
                               576000, 921600, 1000000, 1152000, 1500000, 2000000, 2500000, 3000000, 3500000, 4000000};
constexpr speed_t kCodes[] = {B50,      B75,      B110,     B134,     B150,     B200,    B300,     B600,
                              B1200,    B1800,    B2400,    B4800,    B9600,    B19200,  B38400,   B57600,
                              B115200,  B230400,  B460800,  B500000,  B576000,  B921600, B1000000, B1152000,
                              B1500000, B2000000, B2500000, B3000000, B3500000, B4000000};
// This compares the lengths alone: a new speed must go at the same position in both tables.
static_assert(std::size(kBauds) == std::size(kCodes));

}  // namespace

std::span<const uint32_t> TermiosSpeeds() { return kBauds; }

bool IsTermiosSpeed(uint32_t baud) {
  for (uint32_t speed : kBauds)
    if (speed == baud) return true;
  return false;
}

speed_t NearestSpeed(uint32_t baud) {
  // Zero would be a divisor below, so it gets the slowest speed, B50.
  if (baud == 0) return kCodes[0];
  size_t best = 0;
  double best_ratio = 0;
  for (size_t i = 0; i < std::size(kBauds); i++) {
    // The larger over the smaller, so at least 1: 14400 is 1.5 from 9600 and 1.33 from 19200, and
    // gets B19200.
    double ratio = baud > kBauds[i] ? double(baud) / kBauds[i] : double(kBauds[i]) / baud;
    if (i == 0 || ratio < best_ratio) {
      best = i;
      best_ratio = ratio;
    }
  }
  return kCodes[best];
}

}  // namespace host
