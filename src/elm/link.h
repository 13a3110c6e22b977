// The ELM32x link: deadlines, detection of the interface, the command exchange and
// the interface's error words.
#pragma once

#include <cstdint>

#include "base/str255.h"
#include "pc/api.h"

extern uint8_t LastChar;
extern Str255 ElmReply;
// obd.log, open while DebugMode: what the interface answered, and what came of it.
extern pc::TextFile DebugLog;

// The second of the minute n seconds from now; reached while the clock shows it.
int8_t DeadlineSecond(int16_t n);
bool DeadlineReached(int8_t deadline);

bool DetectInterface();
bool SendCommand(Str255 command);
bool ExplainErrorReply(Str255& message);
// Turns the frames of an answer to "03" into the raw code list in ElmReply; false when
// the frames held a wrong number of bytes.
bool TidyCodeReply();
