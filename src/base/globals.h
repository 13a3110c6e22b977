// Every global of the program's own code is defined with QV_GLOBAL, so that all of
// them lie together and start at zero in each run, as a DOS program's data does.
#pragma once

#define QV_GLOBAL __attribute__((section("qv_globals"), used))

// Zeroes every QV_GLOBAL: a fresh program, for the next run in the same process.
void ResetSystemGlobals();
