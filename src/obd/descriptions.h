// What a trouble code means, for the family's programs: every generic code of the
// standard described from families of components and fault kinds, a maker's own code
// said as such (with the maker's name when the VIN gives it), a reserved one as reserved.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace obd {

enum class CodeKind : uint8_t {
  kGeneric,   // the same meaning on every car
  kMaker,     // the car's maker defines it
  kReserved,  // the standard holds it back: no car should send it
};

struct CodeText {
  CodeKind kind;
  std::string text;
};

// "p0301" or "P0301" as "P0301"; false for a word that is no code ("X12", "P12345",
// "P0G00"): a letter P, C, B or U, a digit 0-3, three hexadecimal digits.
bool ReadCode(std::string_view word, std::string& code);
// The description of a code as ReadCode gives it. `maker` names whoever defines a
// maker's code; "" when the VIN did not say.
CodeText DescribeCode(std::string_view code, std::string_view maker = "");
// "generic", "maker", "reserved".
const char* CodeKindName(CodeKind kind);

}  // namespace obd
