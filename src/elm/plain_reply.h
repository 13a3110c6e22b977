// An answer of a chip of the ELM327 family in the plain form the readers take. Its
// clones keep settings of their own that the reset does not undo: the echo of the
// command, the CAN identifier and length byte in front of every frame, lower-case hex.
#pragma once

#include "base/str255.h"

// `lines` as ElmReplyLines holds them, rewritten: the echo of `command` taken off, each
// frame of an 11-bit (7E8-7EF) or 29-bit (18DAF1xx) identifier read through its length
// byte, the frames of one unit together (a message of several frames as the count line
// and numbered lines), every line in upper case. False when a line with an identifier
// could not be read; it is then kept as it came.
bool PlainReplyLines(Str255& lines, const Str255& command);

// On a chip of the ELM327 family, ElmReplyLines in the plain form and ElmReply its lines
// run together; for the older chips (ELM320, ELM322, ELM323) nothing changes.
bool PlainElmReply(const Str255& command);
