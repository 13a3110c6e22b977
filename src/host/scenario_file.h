// Reads a scenario file of the simulated chip and car from the host's disk.
#pragma once

#include <string>

#include "devices/scenario.h"

namespace host {

// False with "file: reason" or "file:line: reason" in `error`.
bool LoadScenarioFile(const std::string& path, devices::Scenario* out, std::string* error);

}  // namespace host
