// quivelan-report's entry, as DOS would start it: the command line is the machine's.
#pragma once

#include <cstdint>
#include <string>

void ReportMain();

// The JSON document of --json where no adapter answered, or its line is not there.
std::string NoAdapterDocument(const std::string& why);

// What `--version` prints.
inline constexpr const char* kReportVersionLine = "Quivelan report, Version 0.96";

// The exit codes a script can go by, as --help and the manual page give them.
inline constexpr uint16_t kReportRead = 0;        // all was read, and with --clear cleared
inline constexpr uint16_t kReportNoAdapter = 1;   // no adapter answered, or its line is not there
inline constexpr uint16_t kReportUsage = 2;       // a wrong command line
inline constexpr uint16_t kReportPartUnread = 3;  // the car answered; part of it could not be read
inline constexpr uint16_t kReportNotCleared = 4;  // the clear refused, failed, not shown by the status, or not wanted
inline constexpr uint16_t kReportNotWritten = 5;  // the report could not be written whole
// The history's file could not be read or kept the report (the report itself is written).
inline constexpr uint16_t kReportNotSaved = 1;
