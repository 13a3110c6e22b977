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
// And line by line, beyond the 255 characters the design keeps: for the programs of the
// family, whose answers of many frames are longer. Lost: more lines than kept, or a line
// longer than 255 characters.
constexpr int kMaxReplyLines = 128;
extern Str255 ElmReplyLineList[kMaxReplyLines];
extern int ElmReplyLineCount;
extern bool ElmReplyLinesLost;
// And with its blanks, for what the chip writes as text (its identity).
extern Str255 ElmReplyText;
// The link's warnings go to standard error, not the console: for a program whose
// standard output is a document.
extern bool WarningsOnError;
// The chip named itself an ELM327 or a later chip of its family at the reset: it may
// speak CAN, and the clones of it keep settings of their own (headers, echo, case).
extern bool Elm327Family;
// An answer since the reset showed a slow bus (its bus-init notice, a frame behind a
// slow bus's header, the protocol the chip named): no answer is then read as CAN's.
extern bool SlowBus;
// obd.log, open while DebugMode: what the interface answered, and what came of it.
extern pc::TextFile DebugLog;

// The second of the minute n seconds from now; reached while the clock shows it.
int8_t DeadlineSecond(int16_t n);
bool DeadlineReached(int8_t deadline);

// What a chip that searches through the protocols says before its first answer, as the
// link keeps it: without blanks.
extern const Str255 kSearchNotice;

// The answer byte as the chip writes it: two upper-case hexadecimal digits.
Str255 AnswerHeader(uint8_t answer);
// Whether every character of `text` from `from` on is a hexadecimal digit.
bool HexDigitsFrom(const Str255& text, int from);

// The line of `lines` (as ElmReplyLines holds them) that starts at `pos`; `pos` moves on
// to the next. False once there are no more.
bool NextReplyLine(const Str255& lines, int& pos, Str255& line);
// Deletes the search notice from the start of `reply`.
void StripSearchNotice(Str255& reply);
// Whether `line` (upper case, without blanks) is a slow bus's notice that it woke up:
// BUS INIT: ...OK, however many dots the chip wrote.
bool IsBusInitDone(const Str255& line);

// The bytes some clones send that carry nothing, NUL and 0xFF: the lines the link keeps
// are without them; ElmReply has them as they came, for the records.
bool IsNoise(uint8_t c);
void DropNoise(Str255& reply);

bool DetectInterface();
bool SendCommand(Str255 command);
bool ExplainErrorReply(Str255& message);
