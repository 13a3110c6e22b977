// The records of the read and clear operations in the debug log, each as one line
// ends there.
#pragma once

#include <string>

namespace testing_support::records {

// Each function here returns one complete log line as a string, with its fixed words around the
// caller's text and the closing CR LF included, so that results can be joined in order into a
// longer stretch of log. The caller's text goes in as given, without escaping or trimming.
inline std::string R1(const std::string& r) { return "Response to \"01 01\" request is, \"" + r + "\"\r\n"; }
inline std::string R2(const std::string& m) { return "Error displayed: [" + m + "]\r\n"; }
// R3(true, 0) ends in "light is on. Number of troublecodes=0": the count is plain decimal, without
// padding.
inline std::string R3(bool lamp, int count) {
  return std::string("No known errors. Check engine light is ") + (lamp ? "on" : "off") +
         ". Number of troublecodes=" + std::to_string(count) + "\r\n";
}
inline std::string R4(const std::string& r) { return "Response to \"03\" request is, \"" + r + "\"\r\n"; }
inline std::string R5(const std::string& r) { return "Troublecodes found: \"" + r + "\"\r\n"; }
inline std::string R6() { return "Message displayed: \"There are no troublecodes at this time.\"\r\n"; }
inline std::string R7(const std::string& r) { return "Final value in the 0101/03/04 string is, [" + r + "]\r\n"; }
inline std::string C1(const std::string& r) { return "Response to \"04\" request is, \"" + r + "\"\r\n"; }
inline std::string C2(const std::string& m) { return "Message displayed: \"" + m + "\"\r\n"; }

}  // namespace testing_support::records
