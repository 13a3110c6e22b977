/*
 * Decodes a 17-character VIN into region, country, maker, possible model years and a verdict on
 * its check digit. DecodeVin first lets CharacterProblem reject a wrong length or character, and
 * the helpers after it rely on that by indexing positions without checks of their own. The region
 * is settled before the year and the check digit, because both are treated differently for North
 * America. The tables are constant and searched from the top, so the first match wins.
 */
#include "obd/vin.h"

#include <algorithm>

namespace obd {
namespace {

constexpr int kLength = 17;
// The first model year a car had to answer OBD-II.
constexpr int kFirstObdYear = 1996;

// The order of the characters in a range of positions 1-2: A to Z, then 1 to 9 and 0.
constexpr std::string_view kRangeOrder = "ABCDEFGHJKLMNPRSTUVWXYZ1234567890";

// Both ends belong to the range, and they are compared by place in kRangeOrder, not by character
// code. There 0 comes last, so 'A' to '0' covers every second character and '3' to '0' means 3 to
// 9 and then 0.
struct CountryRange {
  char first;
  char from, to;  // position 2, in kRangeOrder
  const char* country;
};

// The ranges we are sure of; a first character outside them still says the region.
constexpr CountryRange kCountries[] = {
    {'A', 'A', 'H', "South Africa"},   {'J', 'A', '0', "Japan"},         {'K', 'F', 'K', "Israel"},
    {'K', 'L', 'R', "South Korea"},    {'L', 'A', '0', "China"},         {'M', 'A', 'E', "India"},
    {'M', 'F', 'K', "Indonesia"},      {'M', 'L', 'R', "Thailand"},      {'N', 'A', 'E', "Iran"},
    {'N', 'L', 'R', "Turkey"},         {'P', 'A', 'E', "Philippines"},   {'P', 'L', 'R', "Malaysia"},
    {'R', 'F', 'K', "Taiwan"},         {'R', 'L', 'R', "Vietnam"},       {'S', 'A', 'M', "United Kingdom"},
    {'S', 'N', 'T', "Germany"},        {'S', 'U', 'Z', "Poland"},        {'T', 'A', 'H', "Switzerland"},
    {'T', 'J', 'P', "Czech Republic"}, {'T', 'R', 'V', "Hungary"},       {'T', 'W', '1', "Portugal"},
    {'U', 'U', 'Z', "Romania"},        {'U', '5', '7', "Slovakia"},      {'V', 'A', 'E', "Austria"},
    {'V', 'F', 'R', "France"},         {'V', 'S', 'W', "Spain"},         {'W', 'A', '0', "Germany"},
    {'X', 'L', 'R', "Netherlands"},    {'X', 'S', 'W', "Russia"},        {'X', '3', '0', "Russia"},
    {'Y', 'A', 'E', "Belgium"},        {'Y', 'F', 'K', "Finland"},       {'Y', 'S', 'W', "Sweden"},
    {'Y', 'X', '2', "Norway"},         {'Z', 'A', 'R', "Italy"},         {'1', 'A', '0', "United States"},
    {'4', 'A', '0', "United States"},  {'5', 'A', '0', "United States"}, {'2', 'A', '0', "Canada"},
    {'3', 'A', 'W', "Mexico"},         {'6', 'A', 'W', "Australia"},     {'7', 'A', 'E', "New Zealand"},
    {'7', 'F', '0', "United States"},  {'8', 'A', 'E', "Argentina"},     {'8', 'F', 'K', "Chile"},
    {'8', 'X', '2', "Venezuela"},      {'9', 'A', 'E', "Brazil"},        {'9', 'F', 'J', "Colombia"},
    {'9', 'S', 'W', "Uruguay"},        {'9', '3', '9', "Brazil"},
};

// MakerHolding searches wmis as plain text, so the identifiers must be separated by single spaces,
// with no other separator.
struct Maker {
  const char* name;
  const char* wmis;  // three characters each, or two for a maker that holds every third
};

// The makers of the cars that answer OBD-II, by their world manufacturer identifiers.
// Three characters are looked up before two.
constexpr Maker kMakers[] = {
    {"Ford", "1FA 1FB 1FC 1FD 1FM 1FT 2FA 2FM 2FT 3FA 3FM NM0 WF0 6FP"},
    {"Lincoln", "1LN 2LM 5LM"},
    {"Mercury", "1ME"},
    {"Chevrolet", "1G1 1GC 1GN 2G1 3G1 3GN KL1 9BG"},
    {"Pontiac", "1G2"},
    {"Oldsmobile", "1G3"},
    {"Buick", "1G4 2G4"},
    {"Cadillac", "1G6 1GY"},
    {"Saturn", "1G8"},
    {"GMC", "1GK 1GT"},
    {"Chrysler", "1C3 1C4 1C6 2C3 2C4 3C4 3C6"},
    {"Dodge", "1B3 2B3 1D7 3D7"},
    {"Jeep", "1J4 1J8 ZAC"},
    {"Honda", "1HG 19X 2HG 2HK 3HG 5FN 5J6 JHM JHL JHG SHH SHS 93H"},
    {"Acura", "19U 5J8 JH4"},
    {"Nissan", "1N4 1N6 3N1 3N6 5N1 JN1 JN6 JN8 SJN"},
    {"Toyota", "1NX 2T1 2T3 4T1 4T3 4T4 5TD 5TF 5YF JT NMT VNK SB1 6T1"},
    {"Lexus", "2T2 JT6 JT8 JTH JTJ"},
    {"Volkswagen", "1VW 3VW WVW WVG WV1 WV2 9BW"},
    {"Mazda", "1YV 3MZ JM1 JM3 JMZ"},
    {"Subaru", "4S3 4S4 JF1 JF2"},
    {"Mercedes-Benz", "4JG WDB WDC WDD W1K W1N W1V"},
    {"BMW", "4US 5UX LBV WBA WBS WBX WBY"},
    {"Mitsubishi", "4A3 JMB JA3 JA4"},
    {"Hyundai", "5NP 5NM KMH KM8 MAL TMA"},
    {"Kia", "3KP KNA KND"},
    {"Tesla", "5YJ 7SA LRW"},
    {"Infiniti", "JNK JNR"},
    {"Suzuki", "JS2 JS3 TSM"},
    {"Renault Samsung", "KNM"},
    {"SsangYong", "KPT"},
    {"FAW-Volkswagen", "LFV"},
    {"SAIC Volkswagen", "LSV"},
    {"SAIC-GM", "LSG"},
    {"Maruti Suzuki", "MA3"},
    {"Audi", "WAU WA1 WUA TRU"},
    {"MINI", "WMW"},
    {"smart", "WME"},
    {"Porsche", "WP0 WP1"},
    {"Opel", "W0L W0V"},
    {"Renault", "VF1"},
    {"Peugeot", "VF3 VR3"},
    {"Citroen", "VF7 VR7"},
    {"SEAT", "VSS"},
    {"Skoda", "TMB"},
    {"Jaguar", "SAJ SAD"},
    {"Land Rover", "SAL"},
    {"Rover", "SAR"},
    {"Lotus", "SCC"},
    {"Aston Martin", "SCF"},
    {"Bentley", "SCB"},
    {"Rolls-Royce", "SCA"},
    {"Volvo", "YV1 YV4"},
    {"Saab", "YS3"},
    {"Fiat", "ZFA"},
    {"Alfa Romeo", "ZAR"},
    {"Ferrari", "ZFF"},
    {"Lamborghini", "ZHW"},
    {"Maserati", "ZAM"},
    {"Lancia", "ZLA"},
    {"Dacia", "UU1"},
    {"Holden", "6G1"},
};

int RangeIndex(char c) {
  size_t at = kRangeOrder.find(c);
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

// A first character of 0 belongs to no region and gives kUnknown, which RegionName turns into an
// empty text.
Region RegionOf(char first) {
  if (first >= 'A' && first <= 'H') return Region::kAfrica;
  if (first >= 'J' && first <= 'R') return Region::kAsia;
  if (first >= 'S' && first <= 'Z') return Region::kEurope;
  if (first >= '1' && first <= '5') return Region::kNorthAmerica;
  if (first == '6') return Region::kOceania;
  if (first == '7') return Region::kNorthAmerica;  // 7F-70; 7A-7E is New Zealand, below
  if (first == '8' || first == '9') return Region::kSouthAmerica;
  return Region::kUnknown;
}

const char* CountryOf(char first, char second) {
  int at = RangeIndex(second);
  for (const CountryRange& range : kCountries) {
    // A second character missing from kRangeOrder has index -1, below the start of any range here,
    // so it matches none.
    if (range.first == first && at >= RangeIndex(range.from) && at <= RangeIndex(range.to)) return range.country;
  }
  return "";
}

// The maker whose list holds `key` as a word.
const char* MakerHolding(std::string_view key) {
  for (const Maker& maker : kMakers) {
    std::string_view list = maker.wmis;
    // A hit counts only as a whole word, so the search moves on by one character after a partial
    // one. The key "JT" is passed over inside "JTH" and found where "JT" stands alone.
    for (size_t at = list.find(key); at != std::string_view::npos; at = list.find(key, at + 1)) {
      bool starts = at == 0 || list[at - 1] == ' ';
      bool ends = at + key.size() == list.size() || list[at + key.size()] == ' ';
      if (starts && ends) return maker.name;
    }
  }
  return "";
}

const char* MakerOf(std::string_view wmi) {
  const char* maker = MakerHolding(wmi);
  // Trying three characters first lets the longer identifier win: "JTH" is Lexus, while "JTD" is
  // in no list and falls back to "JT", Toyota.
  return *maker != 0 ? maker : MakerHolding(wmi.substr(0, 2));
}

// What a character counts for the check digit; -1 for one a VIN never holds.
int CheckValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  static constexpr std::string_view kLetters = "ABCDEFGHJKLMNPRSTUVWXYZ";
  // Parallel to kLetters, so the two must keep the same length and order. The values are not a
  // plain count: N is 5, P is 7 and R is 9.
  static constexpr int kValues[] = {1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 5, 7, 9, 2, 3, 4, 5, 6, 7, 8, 9};
  size_t at = kLetters.find(c);
  return at == std::string_view::npos ? -1 : kValues[at];
}

// Needs 17 characters that CheckValue knows, since a -1 would spoil the sum. Position 9 has weight
// 0, so the check digit does not affect its own result. Seventeen 1s add up to the sum of the
// weights, 89, and 89 % 11 = 1 gives '1'.
char CheckDigitOf(std::string_view vin) {
  static constexpr int kWeights[kLength] = {8, 7, 6, 5, 4, 3, 2, 10, 0, 9, 8, 7, 6, 5, 4, 3, 2};
  int sum = 0;
  for (int i = 0; i < kLength; i++) sum += CheckValue(vin[i]) * kWeights[i];
  int digit = sum % 11;
  return digit == 10 ? 'X' : static_cast<char>('0' + digit);
}

// Position 10: the year in the cycle from 1980, 0 for a character that holds no year.
int CycleYear(char c) {
  // Thirty characters, one for each year of the cycle: A is 1980, Y is 2000 and 9 is 2009. The
  // length has to agree with the 30 that ReadModelYear adds for the second cycle.
  static constexpr std::string_view kYears = "ABCDEFGHJKLMNPRSTVWXY123456789";
  size_t at = kYears.find(c);
  return at == std::string_view::npos ? 0 : 1980 + static_cast<int>(at);
}

// Keeps the years `keep` accepts, unless it would keep none.
template <typename Keep>
void Narrow(VinInfo& info, Keep keep) {
  // Two slots are enough because ReadModelYear offers no more than two years.
  int kept[2];
  int count = 0;
  for (int i = 0; i < info.model_year_count; i++) {
    if (keep(info.model_years[i])) kept[count++] = info.model_years[i];
  }
  // Returning before the copy leaves the earlier candidates in place when a rule would strike them
  // all.
  if (count == 0) return;
  std::copy(kept, kept + count, info.model_years);
  info.model_year_count = count;
}

void ReadModelYear(VinInfo& info, std::string_view vin, int latest) {
  int year = CycleYear(vin[9]);
  if (year == 0) return;
  info.model_years[0] = year;
  info.model_years[1] = year + 30;
  info.model_year_count = 2;
  // For L the candidates 1990 and 2020 shrink to 2020 here. For 5, both 2005 and 2035 pass, and
  // one of the later rules has to choose.
  Narrow(info, [](int y) { return y >= kFirstObdYear; });
  // A latest of 0 means no upper limit is known, and this rule is skipped.
  if (latest != 0) Narrow(info, [latest](int y) { return y <= latest; });
  // In North America position 7 is a letter from 2010 on, a digit before; a maker
  // that put a letter there before 2010 is caught by the two rules above.
  if (info.region == Region::kNorthAmerica) {
    bool digit = vin[6] >= '0' && vin[6] <= '9';
    // With V in position 10, a letter in position 7 and a latest of 2025, only 1997 is left by
    // now. This rule would strike it, so Narrow keeps it.
    Narrow(info, [digit](int y) { return digit ? y < 2010 : y >= 2010; });
  }
}

// Starting from a std::string makes + join text; a bare literal plus a char would be pointer
// arithmetic.
std::string Quoted(char c) { return std::string("\"") + c + "\""; }

// Why the characters cannot be a VIN; "" when they can.
std::string CharacterProblem(std::string_view vin) {
  // Comes before the loop so that 17 characters are certain once the result is empty. The loop
  // then reports the first bad character only, its position counted from 1.
  if (vin.size() != kLength)
    return "it has " + std::to_string(vin.size()) + " characters, a VIN has " + std::to_string(kLength);
  for (size_t i = 0; i < vin.size(); i++) {
    char c = vin[i];
    std::string where = " at position " + std::to_string(i + 1);
    // I, O, Q and small letters are tested ahead of CheckValue, which would also refuse them but
    // lead to the less helpful message below.
    if (c == 'I' || c == 'O' || c == 'Q')
      return "it holds the letter " + Quoted(c) + where + ", which a VIN never uses (it reads as 1 or 0)";
    if (c >= 'a' && c <= 'z') return "it holds the small letter " + Quoted(c) + where + ", a VIN is in capitals";
    if (CheckValue(c) < 0) return "it holds a character that is no letter or digit" + where;
  }
  return "";
}

}  // namespace

VinInfo DecodeVin(std::string_view vin, int latest_model_year) {
  VinInfo info;
  info.reason = CharacterProblem(vin);
  if (!info.reason.empty()) return info;
  info.region = RegionOf(vin[0]);
  info.country = CountryOf(vin[0], vin[1]);
  // Must come before the year and check digit steps: RegionOf puts a leading 7 in North America,
  // and 7A to 7E would otherwise be held to its rules.
  if (info.country == std::string("New Zealand")) info.region = Region::kOceania;
  // A 9 in position 3 is a maker of few cars, named only in positions 12-14.
  if (vin[2] != '9') info.maker = MakerOf(vin.substr(0, 3));
  ReadModelYear(info, vin, latest_model_year);
  info.expected_check = CheckDigitOf(vin);
  info.valid = true;
  // Only here can a wrong check digit or a missing year make the VIN invalid. Elsewhere
  // expected_check is still filled in, but valid stays true whatever position 9 holds.
  if (info.region == Region::kNorthAmerica) {
    info.check_digit = vin[8] == info.expected_check ? CheckDigit::kHolds : CheckDigit::kWrong;
    if (info.check_digit == CheckDigit::kWrong) {
      info.valid = false;
      info.reason = "its check digit (position 9) is " + Quoted(vin[8]) + ", where the other characters give " +
                    Quoted(info.expected_check);
    } else if (info.model_year_count == 0) {
      // U, Z and 0 pass the character check but stand for no year, so they can lead here once the
      // check digit holds.
      info.valid = false;
      info.reason = "position 10 holds " + Quoted(vin[9]) + ", which is no model year";
    }
  }
  return info;
}

const char* RegionName(Region region) {
  switch (region) {
    case Region::kNorthAmerica: return "North America";
    case Region::kEurope: return "Europe";
    case Region::kAsia: return "Asia";
    case Region::kAfrica: return "Africa";
    case Region::kOceania: return "Oceania";
    case Region::kSouthAmerica: return "South America";
    case Region::kUnknown: return "";
  }
  return "";
}

std::string ModelYearText(const VinInfo& info) {
  if (info.model_year_count == 0) return "";
  std::string text = std::to_string(info.model_years[0]);
  // Two years remain when no rule could decide between the cycles; the earlier one comes first, as
  // in "2005 or 2035".
  if (info.model_year_count == 2) text += " or " + std::to_string(info.model_years[1]);
  return text;
}

}  // namespace obd
