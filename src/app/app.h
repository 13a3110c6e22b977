// The program's entry, as DOS would start it: the command line is the machine's.
#pragma once

void QuivelanMain();

// The banner's version line, also what `--version` prints on a host.
inline constexpr const char* kVersionLine = "Quivelan, Version 0.96";
