// What the report says of codes and of the VIN: the family's tables (obd/), the maker
// of a maker's code named from the car's VIN; and --describe, the codes alone.
#pragma once

#include "base/str255.h"
#include "obd/vin.h"
#include "report/read.h"

// --describe among the words of the command line.
bool DescribeAsked();
// Each word a code, one line each (--json: one array); a word that is no code named on
// standard error. Ends the run: 0, or 2 when a word was no code.
[[noreturn]] void DescribeCodes();

// A unit's VIN read; the model years that cannot be, after next year's, left out.
obd::VinInfo DecodeUnitVin(const UnitReport& unit);
// The description of a code of the report ("P0301"), and its kind's name.
Str255 ReportCodeText(const Str255& code);
const char* ReportCodeKind(const Str255& code);
// "holds", "wrong", "not used".
const char* CheckDigitName(obd::CheckDigit check);
