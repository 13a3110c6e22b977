// The live table on the 80x25 screen: each value with its unit, minimum, maximum and a
// sparkline of the last minute, the adapter and the values a second at the top.
#pragma once

#include <string>

// The screen taken, the frame drawn. `adapter`: the adapter's line for the top.
void OpenTable(const std::string& adapter, bool imperial, const std::string& log_name);
// The round just read, `hundredths` after the start.
void DrawTable(long hundredths);
// q, Esc or Ctrl-C pressed since the last look.
bool TableQuitAsked();

// What the sparkline of samples from `low` to `high` shows for `value`: 0 to 4.
int SparkLevel(double value, double low, double high);
