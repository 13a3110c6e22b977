/*
 * Wraps getenv, so each lookup reads the process's environment afresh.
 */
#include "host/environment.h"

#include <cstdlib>

namespace host {

Environment ProcessEnvironment() {
  return [](const char* name) { return static_cast<const char*>(std::getenv(name)); };
}

}  // namespace host
