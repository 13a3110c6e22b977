// quivelan-live's entry, as DOS would start it: the command line is the machine's.
#pragma once

void LiveMain();

// What `--version` prints.
inline constexpr const char* kLiveVersionLine = "Quivelan live, Version 0.96";
