// The ELM32x link: deadlines, detection of the interface, the command exchange and
// the interface's error words.
#pragma once

#include <cstdint>

#include "base/str255.h"
#include "pc/api.h"

extern uint8_t LastChar;
extern Str255 ElmReply;
// The same answer with its line structure: blanks, line feeds, empty lines and the
// prompt dropped, a carriage return ending each line. CAN answers are read by lines.
extern Str255 ElmReplyLines;
// obd.log, open while DebugMode: what the interface answered, and what came of it.
extern pc::TextFile DebugLog;

// The second of the minute n seconds from now; reached while the clock shows it.
int8_t DeadlineSecond(int16_t n);
bool DeadlineReached(int8_t deadline);

bool DetectInterface();
bool SendCommand(Str255 command);
bool ExplainErrorReply(Str255& message);
// The line of `lines` (as ElmReplyLines holds them) that starts at `pos`; `pos` moves on
// to the next. False once there are no more.
bool NextReplyLine(const Str255& lines, int& pos, Str255& line);
// Deletes the notice of a chip that searched for the bus from the start of ElmReply.
void StripSearchNotice();
// Turns the frames of an answer to "03" into the raw code list in ElmReply; false when
// the frames held a wrong number of bytes.
bool TidyCodeReply();

// How an answer to "03" reads as the messages of the CAN protocols, one per unit that
// answered: a single frame ("43", a count, the codes) or a count line and numbered
// lines.
enum class CanCodeReply : uint8_t {
  kNotCan,     // frames of the slow buses, or no code answer at all
  kCodes,      // every unit read: the raw code list
  kMalformed,  // a line missing, out of order, or a count that does not match
};
// `lines` as ElmReplyLines holds them; `codes` gets the raw code list.
CanCodeReply ReadCanCodeReply(const Str255& lines, Str255& codes);
