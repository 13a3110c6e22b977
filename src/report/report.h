// quivelan-report's entry, as DOS would start it: the command line is the machine's.
#pragma once

void ReportMain();

// What `--version` prints.
inline constexpr const char* kReportVersionLine = "Quivelan report, Version 0.96";
