/*
 * Tables of inputs and expected texts pin down how a raw four-digit code becomes its readable form
 * and which description a readable code gets. Odd input has a fixed result too, so a change in it
 * shows up here.
 */
#include "dtc/dtc.h"

#include <gtest/gtest.h>

namespace {

// The first digit gives both the letter and the digit after it: its upper two bits pick P, C, B or
// U and its lower two the number, so 7 (01 11) makes C3. The rest is copied in its own case, and
// short input gives short output.
TEST(FormatTroubleCode, LetterAndDigits) {
  struct Case {
    const char* raw;
    const char* want;
  } cases[] = {
      {"0133", "P0133"}, {"0301", "P0301"}, {"1234", "P1234"}, {"3456", "P3456"}, {"4123", "C0123"}, {"8000", "B0000"},
      {"C100", "U0100"}, {"F1AB", "U31AB"}, {"f1ab", "U31ab"}, {"G123", " 0123"}, {"0", "P0"},       {"72", "C32"},
      {" 123", "P0123"}, {":000", "P3000"}, {"@000", "B1000"}, {"b9ff", "B39ff"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatTroubleCode(c.raw).ToStd(), c.want) << c.raw;
}

// Neighbouring codes may share a text. A P0 code without one is named in the answer, while
// whatever does not start with a capital P and 0 gets the last text.
TEST(CodeDescription, TableAndFixedTexts) {
  struct Case {
    const char* code;
    const char* want;
  } cases[] = {
      {"P0301", "Cylinder number 1 misfire detected."},
      {"P0101", "Mass Air Flow (MAF) sensor error."},
      {"P0755", "Shift solenoid circuit fault."},
      {"P0335", "Crankshaft Position sensor circuit."},
      {"P0341", "Crankshaft Position sensor circuit."},
      {"P0342", "Crankshaft Position sensor circuit."},
      {"P0421", "Catalyst system efficiency below threshold. (Bank 1)"},
      {"P0431", "Catalyst system efficiency below threshold. (Bank 2)"},
      {"P0125", "Engine Coolant Temperature (ECT) takes too long to enter closed loop"},
      {"P0100", "No description available for code P0100."},
      {"P0104", "No description available for code P0104."},
      {"P0999", "No description available for code P0999."},
      {"P01A3", "No description available for code P01A3."},
      {"P1234", "No description available. Non-Powertrain code."},
      {"C0123", "No description available. Non-Powertrain code."},
      {"B0000", "No description available. Non-Powertrain code."},
      {"U0100", "No description available. Non-Powertrain code."},
      {" 0123", "No description available. Non-Powertrain code."},
      {"p0301", "No description available. Non-Powertrain code."},
  };
  for (const Case& c : cases) EXPECT_EQ(CodeDescriptionText(c.code).ToStd(), c.want) << c.code;
}

}  // namespace
