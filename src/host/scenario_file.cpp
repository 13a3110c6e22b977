/*
 * Reads a size-capped scenario file whole and hands its text to the parser along with the path;
 * the first step that fails ends the load with false.
 */
#include "host/scenario_file.h"

#include "base/quote.h"
#include "host/text_file.h"

namespace host {

bool LoadScenarioFile(const std::string& path, devices::Scenario* out, std::string* error) {
  std::string text;
  bool whole = true;
  if (!ReadTextFile(path, devices::kMaxScenarioBytes, &text, &whole, error)) return false;
  if (!whole) {
    *error = QuotedIfNeeded(path) + ": larger than " + std::to_string(devices::kMaxScenarioBytes) +
             " bytes, more than a scenario needs";
    return false;
  }
  return devices::ParseScenario(text, path, out, error);
}

}  // namespace host
