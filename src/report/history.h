// The report kept in the history of the car (--save), and the history listed
// (--history): through history/, the system's SQLite.
#pragma once

#include <string>

#include "base/str255.h"

// The report as read, or the status after the clear, with its JSON document. False,
// with `error` naming the file, when it could not be saved.
bool SaveReport(bool after_clear, const std::string& json, std::string* error);
// Each car's saved reports, oldest first, as text or one JSON array; `vin` empty: every
// car. False, with `error`, when the file could not be read.
bool PrintHistory(const std::string& vin, bool as_json, std::string* error);
