// The log of a run: CSV (a header of names with units, then a row a round) or JSON
// lines, to a file or to standard output, each row written whole as soon as it is read.
#pragma once

#include <cstdint>
#include <string>

enum class LogKind : uint8_t { kNone, kCsv, kJson };

// `file` empty: standard output.
void OpenLog(LogKind kind, const std::string& file, bool imperial);
// The round just read, `hundredths` after the start.
void WriteLogRow(long hundredths);
// Closed on every way out; what it holds is every row written.
void CloseLog();

// "12.34" for 1234 hundredths.
std::string SecondsText(long hundredths);
