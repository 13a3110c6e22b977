// Where the machine's wiring is read from: the process's environment in a run, a table
// in a test. Null: not set.
#pragma once

#include <functional>

namespace host {

using Environment = std::function<const char*(const char* name)>;
Environment ProcessEnvironment();

}  // namespace host
