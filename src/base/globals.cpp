#include "base/globals.h"

#include <cstddef>

// The linker provides these for a section whose name is a C identifier.
extern "C" char __start_qv_globals[];  // NOLINT
extern "C" char __stop_qv_globals[];   // NOLINT

// A section must exist for the symbols above; this keeps it there in every binary.
QV_GLOBAL static char qv_globals_anchor;

void ResetSystemGlobals() {
  qv_globals_anchor = 0;
  volatile char* p = __start_qv_globals;
  for (std::ptrdiff_t i = 0; i < __stop_qv_globals - __start_qv_globals; i++) p[i] = 0;
}
