// The report printed on the console: a page of text for a person, or one JSON document
// for a script, with the same facts.
#pragma once

#include "base/str255.h"
#include "report/read.h"

void PrintTextReport();
// The clear and the status after it, below the report.
void PrintTextClear();
// The car as read, one document; the clear and the status after it, a second one.
void PrintJsonReport();
void PrintJsonClear();
// A JSON string of the text, cut with "..." where a line could not hold it.
Str255 JsonString(const Str255& text);

// Shared by both: "2026-12-24", "12:00:10", "12.3" from tenths, a unit's label.
Str255 DateText();
Str255 TimeText();
Str255 UnitLabel(const UnitReport& unit);
// The readiness monitors a unit has and how many of them have not run.
int MonitorsNotComplete(const UnitReport& unit, int& supported);
