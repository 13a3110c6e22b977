// The vehicle identification number read: who made the car, where, its model year and
// whether the number reads true.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace obd {

// Where the first character says the car was made; North America's VINs follow the
// stricter rules (a check digit, position 7 settling the model year).
enum class Region : uint8_t { kUnknown, kNorthAmerica, kEurope, kAsia, kAfrica, kOceania, kSouthAmerica };

enum class CheckDigit : uint8_t {
  kHolds,    // position 9 is the digit the other sixteen give
  kWrong,    // it is not: a character was misread or the VIN was altered
  kNotUsed,  // outside North America position 9 is the maker's own
};

struct VinInfo {
  bool valid = false;
  std::string reason;   // why it is not valid; "" when it is
  std::string maker;    // from positions 1-3; "" when our table does not know them
  std::string country;  // from positions 1-2; "" when no country holds them
  Region region = Region::kUnknown;
  // The model year of position 10: one, or two where the 30-year cycle stays open;
  // none when position 10 holds no year. Only of a VIN whose characters can be read.
  int model_years[2] = {0, 0};
  int model_year_count = 0;
  CheckDigit check_digit = CheckDigit::kNotUsed;
  char expected_check = 0;  // the digit (or X) the other characters give; 0 when unread
};

// `latest_model_year`, when not 0, is the newest year the car can be (next year's
// models are sold this year); a year past it is dropped unless none would be left.
VinInfo DecodeVin(std::string_view vin, int latest_model_year = 0);

// "North America", "Europe", ...; "" for kUnknown.
const char* RegionName(Region region);
// "1996", or "1996 or 2026".
std::string ModelYearText(const VinInfo& info);

}  // namespace obd
