// The reading's one way to ask, for the sections read beside read.cpp: a request with
// the headers on, its answer split into the units' messages.
#pragma once

#include "report/read.h"
#include "report/unit_messages.h"

// One request; `messages` then holds `count` of them, until the next request. False
// with the section's outcome set when no unit answered with a frame.
bool AskUnits(const Str255& command, Section& section, const UnitMessage*& messages, int& count);
