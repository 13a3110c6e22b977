#include "obd/vin.h"

#include <algorithm>

namespace obd {
namespace {

constexpr int kLength = 17;
// The first model year a car had to answer OBD-II.
constexpr int kFirstObdYear = 1996;

// The order of the characters in a range of positions 1-2: A to Z, then 1 to 9 and 0.
constexpr std::string_view kRangeOrder = "ABCDEFGHJKLMNPRSTUVWXYZ1234567890";

struct CountryRange {
  char first;
  char from, to;  // position 2, in kRangeOrder
  const char* country;
};

// The ranges we are sure of; a first character outside them still says the region.
constexpr CountryRange kCountries[] = {
    {'A', 'A', 'H', "South Africa"},
    {'J', 'A', '0', "Japan"},
    {'K', 'F', 'K', "Israel"},
    {'K', 'L', 'R', "South Korea"},
    {'L', 'A', '0', "China"},
    {'M', 'A', 'E', "India"},
    {'M', 'F', 'K', "Indonesia"},
    {'M', 'L', 'R', "Thailand"},
    {'N', 'A', 'E', "Iran"},
    {'N', 'L', 'R', "Turkey"},
    {'P', 'A', 'E', "Philippines"},
    {'P', 'L', 'R', "Malaysia"},
    {'R', 'F', 'K', "Taiwan"},
    {'R', 'L', 'R', "Vietnam"},
    {'S', 'A', 'M', "United Kingdom"},
    {'S', 'N', 'T', "Germany"},
    {'S', 'U', 'Z', "Poland"},
    {'T', 'A', 'H', "Switzerland"},
    {'T', 'J', 'P', "Czech Republic"},
    {'T', 'R', 'V', "Hungary"},
    {'T', 'W', '1', "Portugal"},
    {'U', 'U', 'Z', "Romania"},
    {'U', '5', '7', "Slovakia"},
    {'V', 'A', 'E', "Austria"},
    {'V', 'F', 'R', "France"},
    {'V', 'S', 'W', "Spain"},
    {'W', 'A', '0', "Germany"},
    {'X', 'L', 'R', "Netherlands"},
    {'X', 'S', 'W', "Russia"},
    {'X', '3', '0', "Russia"},
    {'Y', 'A', 'E', "Belgium"},
    {'Y', 'F', 'K', "Finland"},
    {'Y', 'S', 'W', "Sweden"},
    {'Y', 'X', '2', "Norway"},
    {'Z', 'A', 'R', "Italy"},
    {'1', 'A', '0', "United States"},
    {'4', 'A', '0', "United States"},
    {'5', 'A', '0', "United States"},
    {'2', 'A', '0', "Canada"},
    {'3', 'A', 'W', "Mexico"},
    {'6', 'A', 'W', "Australia"},
    {'7', 'A', 'E', "New Zealand"},
    {'7', 'F', '0', "United States"},
    {'8', 'A', 'E', "Argentina"},
    {'8', 'F', 'K', "Chile"},
    {'8', 'X', '2', "Venezuela"},
    {'9', 'A', 'E', "Brazil"},
    {'9', 'F', 'J', "Colombia"},
    {'9', 'S', 'W', "Uruguay"},
    {'9', '3', '9', "Brazil"},
};

struct Maker {
  const char* wmi;  // three characters, or two for a maker that holds every third
  const char* name;
};

// The makers of the cars that answer OBD-II, by their world manufacturer identifiers.
// A three-character entry is looked up before a two-character one.
constexpr Maker kMakers[] = {
    // North America
    {"1FA", "Ford"}, {"1FB", "Ford"}, {"1FC", "Ford"}, {"1FD", "Ford"}, {"1FM", "Ford"}, {"1FT", "Ford"},
    {"2FA", "Ford"}, {"2FM", "Ford"}, {"2FT", "Ford"}, {"3FA", "Ford"}, {"3FM", "Ford"}, {"1LN", "Lincoln"},
    {"2LM", "Lincoln"}, {"5LM", "Lincoln"}, {"1ME", "Mercury"}, {"1G1", "Chevrolet"}, {"1GC", "Chevrolet"},
    {"1GN", "Chevrolet"}, {"2G1", "Chevrolet"}, {"3G1", "Chevrolet"}, {"3GN", "Chevrolet"}, {"1G2", "Pontiac"},
    {"1G3", "Oldsmobile"}, {"1G4", "Buick"}, {"2G4", "Buick"}, {"1G6", "Cadillac"}, {"1GY", "Cadillac"},
    {"1G8", "Saturn"}, {"1GK", "GMC"}, {"1GT", "GMC"}, {"1C3", "Chrysler"}, {"1C4", "Chrysler"},
    {"1C6", "Chrysler"}, {"2C3", "Chrysler"}, {"2C4", "Chrysler"}, {"3C4", "Chrysler"}, {"3C6", "Chrysler"},
    {"1B3", "Dodge"}, {"2B3", "Dodge"}, {"1D7", "Dodge"}, {"3D7", "Dodge"}, {"1J4", "Jeep"}, {"1J8", "Jeep"},
    {"1HG", "Honda"}, {"19X", "Honda"}, {"2HG", "Honda"}, {"2HK", "Honda"}, {"3HG", "Honda"}, {"5FN", "Honda"},
    {"5J6", "Honda"}, {"19U", "Acura"}, {"5J8", "Acura"}, {"1N4", "Nissan"}, {"1N6", "Nissan"}, {"3N1", "Nissan"},
    {"3N6", "Nissan"}, {"5N1", "Nissan"}, {"1NX", "Toyota"}, {"2T1", "Toyota"}, {"2T3", "Toyota"}, {"4T1", "Toyota"},
    {"4T3", "Toyota"}, {"4T4", "Toyota"}, {"5TD", "Toyota"}, {"5TF", "Toyota"}, {"5YF", "Toyota"}, {"2T2", "Lexus"},
    {"1VW", "Volkswagen"}, {"3VW", "Volkswagen"}, {"1YV", "Mazda"}, {"3MZ", "Mazda"}, {"4S3", "Subaru"},
    {"4S4", "Subaru"}, {"4JG", "Mercedes-Benz"}, {"4US", "BMW"}, {"5UX", "BMW"}, {"4A3", "Mitsubishi"},
    {"5NP", "Hyundai"}, {"5NM", "Hyundai"}, {"3KP", "Kia"}, {"5YJ", "Tesla"}, {"7SA", "Tesla"},
    // Asia
    {"JT6", "Lexus"}, {"JT8", "Lexus"}, {"JTH", "Lexus"}, {"JTJ", "Lexus"}, {"JT", "Toyota"}, {"JHM", "Honda"},
    {"JHL", "Honda"}, {"JHG", "Honda"}, {"JH4", "Acura"}, {"JN1", "Nissan"}, {"JN6", "Nissan"}, {"JN8", "Nissan"},
    {"JNK", "Infiniti"}, {"JNR", "Infiniti"}, {"JM1", "Mazda"}, {"JM3", "Mazda"}, {"JMZ", "Mazda"},
    {"JMB", "Mitsubishi"}, {"JA3", "Mitsubishi"}, {"JA4", "Mitsubishi"}, {"JF1", "Subaru"}, {"JF2", "Subaru"},
    {"JS2", "Suzuki"}, {"JS3", "Suzuki"}, {"KMH", "Hyundai"}, {"KM8", "Hyundai"}, {"KNA", "Kia"}, {"KND", "Kia"},
    {"KNM", "Renault Samsung"}, {"KL1", "Chevrolet"}, {"KPT", "SsangYong"}, {"LFV", "FAW-Volkswagen"},
    {"LSV", "SAIC Volkswagen"}, {"LSG", "SAIC-GM"}, {"LBV", "BMW"}, {"LRW", "Tesla"}, {"MA3", "Maruti Suzuki"},
    {"MAL", "Hyundai"}, {"NMT", "Toyota"}, {"NM0", "Ford"},
    // Europe
    {"WAU", "Audi"}, {"WA1", "Audi"}, {"WUA", "Audi"}, {"TRU", "Audi"}, {"WBA", "BMW"}, {"WBS", "BMW"},
    {"WBX", "BMW"}, {"WBY", "BMW"}, {"WDB", "Mercedes-Benz"}, {"WDC", "Mercedes-Benz"}, {"WDD", "Mercedes-Benz"},
    {"W1K", "Mercedes-Benz"}, {"W1N", "Mercedes-Benz"}, {"W1V", "Mercedes-Benz"}, {"WMW", "MINI"},
    {"WME", "smart"}, {"WP0", "Porsche"}, {"WP1", "Porsche"}, {"WVW", "Volkswagen"}, {"WVG", "Volkswagen"},
    {"WV1", "Volkswagen"}, {"WV2", "Volkswagen"}, {"W0L", "Opel"}, {"W0V", "Opel"}, {"WF0", "Ford"},
    {"VF1", "Renault"}, {"VF3", "Peugeot"}, {"VR3", "Peugeot"}, {"VF7", "Citroen"}, {"VR7", "Citroen"},
    {"VNK", "Toyota"}, {"VSS", "SEAT"}, {"TMB", "Skoda"}, {"TMA", "Hyundai"}, {"TSM", "Suzuki"},
    {"SAJ", "Jaguar"}, {"SAD", "Jaguar"}, {"SAL", "Land Rover"}, {"SAR", "Rover"}, {"SCC", "Lotus"},
    {"SCF", "Aston Martin"}, {"SCB", "Bentley"}, {"SCA", "Rolls-Royce"}, {"SHH", "Honda"}, {"SHS", "Honda"},
    {"SJN", "Nissan"}, {"SB1", "Toyota"}, {"YV1", "Volvo"}, {"YV4", "Volvo"}, {"YS3", "Saab"}, {"ZFA", "Fiat"},
    {"ZAR", "Alfa Romeo"}, {"ZFF", "Ferrari"}, {"ZHW", "Lamborghini"}, {"ZAM", "Maserati"}, {"ZLA", "Lancia"},
    {"ZAC", "Jeep"}, {"UU1", "Dacia"},
    // South America, Oceania
    {"9BW", "Volkswagen"}, {"9BG", "Chevrolet"}, {"93H", "Honda"}, {"6T1", "Toyota"}, {"6G1", "Holden"},
    {"6FP", "Ford"},
};

int RangeIndex(char c) {
  size_t at = kRangeOrder.find(c);
  return at == std::string_view::npos ? -1 : static_cast<int>(at);
}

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
    if (range.first == first && at >= RangeIndex(range.from) && at <= RangeIndex(range.to)) return range.country;
  }
  return "";
}

const char* MakerOf(std::string_view wmi) {
  for (const Maker& maker : kMakers) {
    if (std::string_view(maker.wmi) == wmi) return maker.name;
  }
  for (const Maker& maker : kMakers) {
    std::string_view key = maker.wmi;
    if (key.size() == 2 && wmi.substr(0, 2) == key) return maker.name;
  }
  return "";
}

// What a character counts for the check digit; -1 for one a VIN never holds.
int CheckValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  static constexpr std::string_view kLetters = "ABCDEFGHJKLMNPRSTUVWXYZ";
  static constexpr int kValues[] = {1, 2, 3, 4, 5, 6, 7, 8, 1, 2, 3, 4, 5, 7, 9, 2, 3, 4, 5, 6, 7, 8, 9};
  size_t at = kLetters.find(c);
  return at == std::string_view::npos ? -1 : kValues[at];
}

char CheckDigitOf(std::string_view vin) {
  static constexpr int kWeights[kLength] = {8, 7, 6, 5, 4, 3, 2, 10, 0, 9, 8, 7, 6, 5, 4, 3, 2};
  int sum = 0;
  for (int i = 0; i < kLength; i++) sum += CheckValue(vin[i]) * kWeights[i];
  int digit = sum % 11;
  return digit == 10 ? 'X' : static_cast<char>('0' + digit);
}

// Position 10: the year in the cycle from 1980, 0 for a character that holds no year.
int CycleYear(char c) {
  static constexpr std::string_view kYears = "ABCDEFGHJKLMNPRSTVWXY123456789";
  size_t at = kYears.find(c);
  return at == std::string_view::npos ? 0 : 1980 + static_cast<int>(at);
}

// Keeps the years `keep` accepts, unless it would keep none.
template <typename Keep>
void Narrow(VinInfo& info, Keep keep) {
  int kept[2];
  int count = 0;
  for (int i = 0; i < info.model_year_count; i++) {
    if (keep(info.model_years[i])) kept[count++] = info.model_years[i];
  }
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
  Narrow(info, [](int y) { return y >= kFirstObdYear; });
  if (latest != 0) Narrow(info, [latest](int y) { return y <= latest; });
  // In North America position 7 is a letter from 2010 on, a digit before; a maker
  // that put a letter there before 2010 is caught by the two rules above.
  if (info.region == Region::kNorthAmerica) {
    bool digit = vin[6] >= '0' && vin[6] <= '9';
    Narrow(info, [digit](int y) { return digit ? y < 2010 : y >= 2010; });
  }
}

std::string Quoted(char c) { return std::string("\"") + c + "\""; }

// Why the characters cannot be a VIN; "" when they can.
std::string CharacterProblem(std::string_view vin) {
  if (vin.size() != kLength)
    return "it has " + std::to_string(vin.size()) + " characters, a VIN has " + std::to_string(kLength);
  for (size_t i = 0; i < vin.size(); i++) {
    char c = vin[i];
    std::string where = " at position " + std::to_string(i + 1);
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
  if (info.country == std::string("New Zealand")) info.region = Region::kOceania;
  // A 9 in position 3 is a maker of few cars, named only in positions 12-14.
  if (vin[2] != '9') info.maker = MakerOf(vin.substr(0, 3));
  ReadModelYear(info, vin, latest_model_year);
  info.expected_check = CheckDigitOf(vin);
  info.valid = true;
  if (info.region == Region::kNorthAmerica) {
    info.check_digit = vin[8] == info.expected_check ? CheckDigit::kHolds : CheckDigit::kWrong;
    if (info.check_digit == CheckDigit::kWrong) {
      info.valid = false;
      info.reason = "its check digit (position 9) is " + Quoted(vin[8]) + ", where the other characters give " +
                    Quoted(info.expected_check);
    } else if (info.model_year_count == 0) {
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
  if (info.model_year_count == 2) text += " or " + std::to_string(info.model_years[1]);
  return text;
}

}  // namespace obd
