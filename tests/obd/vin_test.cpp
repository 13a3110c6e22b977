#include "obd/vin.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using obd::CheckDigit;
using obd::DecodeVin;
using obd::Region;
using obd::VinInfo;

struct VinCase {
  const char* vin;
  int latest;  // the newest model year the car can be, 0: not known
  bool valid;
  const char* maker;
  const char* country;
  Region region;
  const char* years;  // ModelYearText
  CheckDigit check;
  const char* reason_part;  // "" for a valid VIN
};

const VinCase kCases[] = {
    // North America: position 7 a letter, 2010-2039; the check digit holds.
    {"1HGCV1F3XPA012345", 2028, true, "Honda", "United States", Region::kNorthAmerica, "2023", CheckDigit::kHolds, ""},
    // position 7 a digit: 1980-2009.
    {"1FAFP4040XF100001", 2028, true, "Ford", "United States", Region::kNorthAmerica, "1999", CheckDigit::kHolds, ""},
    {"1GCEK19T81E100001", 2028, true, "Chevrolet", "United States", Region::kNorthAmerica, "2001", CheckDigit::kHolds,
     ""},
    // A digit in 7 says 1980, but no car of 1980 answers OBD-II: 2010.
    {"1G1ZT5154AF000001", 2028, true, "Chevrolet", "United States", Region::kNorthAmerica, "2010", CheckDigit::kHolds,
     ""},
    // A letter in 7 on a car that cannot be of 2030: the maker did not keep to the rule.
    {"2T1BU4EE6YC123456", 2028, true, "Toyota", "Canada", Region::kNorthAmerica, "2000", CheckDigit::kHolds, ""},
    {"2T1BU4EE5CC123456", 2028, true, "Toyota", "Canada", Region::kNorthAmerica, "2012", CheckDigit::kHolds, ""},
    {"3VWFE21C4EM400001", 2028, true, "Volkswagen", "Mexico", Region::kNorthAmerica, "2014", CheckDigit::kHolds, ""},
    {"5YJ3E1EA7KF300001", 0, true, "Tesla", "United States", Region::kNorthAmerica, "2019", CheckDigit::kHolds, ""},
    // Europe: no check digit; the cycle stays open unless the date closes it.
    {"WVWZZZ1KZ8W000001", 0, true, "Volkswagen", "Germany", Region::kEurope, "2008 or 2038", CheckDigit::kNotUsed, ""},
    {"WVWZZZ1KZ8W000001", 2028, true, "Volkswagen", "Germany", Region::kEurope, "2008", CheckDigit::kNotUsed, ""},
    {"VF1RFB00X5A000001", 2028, true, "Renault", "France", Region::kEurope, "2005", CheckDigit::kNotUsed, ""},
    {"WBA8E9C5XGK000001", 2028, true, "BMW", "Germany", Region::kEurope, "2016", CheckDigit::kNotUsed, ""},
    // A maker our table does not hold: the country all the same.
    {"SAXXX00004A123456", 2028, true, "", "United Kingdom", Region::kEurope, "2004", CheckDigit::kNotUsed, ""},
    // 1996 or 2026 stays open in 2027.
    {"YV1MS382XT2000001", 2028, true, "Volvo", "Sweden", Region::kEurope, "1996 or 2026", CheckDigit::kNotUsed, ""},
    // Position 10 need not be a year outside North America.
    {"ZFA16900000U00001", 2028, true, "Fiat", "Italy", Region::kEurope, "", CheckDigit::kNotUsed, ""},
    // Asia.
    {"JTDKB20UX83012345", 2028, true, "Toyota", "Japan", Region::kAsia, "2008", CheckDigit::kNotUsed, ""},
    {"JTHBA1D20G5000001", 2028, true, "Lexus", "Japan", Region::kAsia, "2016", CheckDigit::kNotUsed, ""},
    {"KMHD841C5LU123456", 2028, true, "Hyundai", "South Korea", Region::kAsia, "2020", CheckDigit::kNotUsed, ""},
    // A maker of few cars (9 in position 3) is named only further on.
    {"1Z9CA2A4XHA000001", 2028, true, "", "United States", Region::kNorthAmerica, "2017", CheckDigit::kHolds, ""},
    // Not valid: a wrong check digit, I/O/Q, a small letter, the length.
    {"1HGCV1F30PA012345", 2028, false, "Honda", "United States", Region::kNorthAmerica, "2023", CheckDigit::kWrong,
     "check digit (position 9) is \"0\", where the other characters give \"X\""},
    {"1HGCV1F3XPO012345", 2028, false, "", "", Region::kUnknown, "", CheckDigit::kNotUsed,
     "letter \"O\" at position 11"},
    {"WVWZZZ1KZIW000001", 2028, false, "", "", Region::kUnknown, "", CheckDigit::kNotUsed,
     "letter \"I\" at position 10"},
    {"JTDKB20UX8301234Q", 2028, false, "", "", Region::kUnknown, "", CheckDigit::kNotUsed,
     "letter \"Q\" at position 17"},
    {"1hgcv1f3xpa012345", 2028, false, "", "", Region::kUnknown, "", CheckDigit::kNotUsed, "small letter"},
    {"1HGCV1F3XPA01234", 2028, false, "", "", Region::kUnknown, "", CheckDigit::kNotUsed,
     "it has 16 characters, a VIN has 17"},
    {"", 2028, false, "", "", Region::kUnknown, "", CheckDigit::kNotUsed, "it has 0 characters"},
    {"1HGCV1F3XPA0123-5", 2028, false, "", "", Region::kUnknown, "", CheckDigit::kNotUsed, "no letter or digit"},
    // North America's position 10 is always a year; U is none.
    {"1FAFP4046UF100001", 2028, false, "Ford", "United States", Region::kNorthAmerica, "", CheckDigit::kHolds,
     "position 10 holds \"U\", which is no model year"},
};

TEST(DecodeVin, ReadsEachKindOfVin) {
  for (const VinCase& c : kCases) {
    VinInfo info = DecodeVin(c.vin, c.latest);
    SCOPED_TRACE(c.vin);
    EXPECT_EQ(info.valid, c.valid);
    EXPECT_EQ(info.maker, c.maker);
    EXPECT_EQ(info.country, c.country);
    EXPECT_EQ(info.region, c.region);
    EXPECT_EQ(obd::ModelYearText(info), c.years);
    EXPECT_EQ(info.check_digit, c.check);
    if (*c.reason_part == 0) {
      EXPECT_EQ(info.reason, "");
    } else {
      EXPECT_NE(info.reason.find(c.reason_part), std::string::npos) << info.reason;
    }
  }
}

TEST(DecodeVin, CountryRangesFollowTheirOwnOrder) {
  // The second character runs A-Z, then 1-9, then 0: T1 is still Portugal, T2 is not.
  EXPECT_EQ(DecodeVin("TW1AA00000A000001").country, "Portugal");
  EXPECT_EQ(DecodeVin("T21AA00000A000001").country, "");
  EXPECT_EQ(DecodeVin("T21AA00000A000001").region, Region::kEurope);
  // 7A-7E New Zealand, 7F on the United States.
  EXPECT_EQ(DecodeVin("7AT0H00000A000001").region, Region::kOceania);
  EXPECT_EQ(DecodeVin("7SAYGDEEXPF000001").region, Region::kNorthAmerica);
}

}  // namespace
