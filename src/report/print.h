// The report printed on the console: a page of text for a person, or one JSON document
// for a script, with the same facts.
#pragma once

#include <string>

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

// The text page's own: a line, a text padded to a width, and what a section that holds
// nothing to list says (false when it was read).
void TextLine(const Str255& text = Str255());
Str255 PaddedText(const Str255& text, int width);
bool SaidTextOutcome(const Section& section, const Str255& indent);
// The sections of print_beyond_codes_text.cpp, then the verdict's line.
void PrintTextInspection();
void PrintTextVerdict();
// The JSON documents' lines kept in `into` rather than written, until called with nullptr.
void KeepJson(std::string* into);
// The JSON document's own: a string, `"status": ...` and its message, a line.
Str255 JsonText(const Str255& text);
Str255 JsonStatus(const Section& section);
void JsonLine(const Str255& text);
// The members of print_beyond_codes_json.cpp: each unit's, then the car's verdict.
void PrintJsonInspection(const UnitReport& unit);
void PrintJsonVerdict();
// The model year the verdict judges by: 0 when the VIN does not say it.
int ReportModelYear();
