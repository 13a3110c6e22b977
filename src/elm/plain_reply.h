// An answer of a chip of the ELM327 family in the plain form the readers take. Its
// clones keep settings of their own that the reset does not undo: the echo of the
// command, the CAN identifier and length byte in front of every frame, lower-case hex.
#pragma once

#include <cstdint>

#include "base/str255.h"

enum class PlainReply : uint8_t {
  kPlain,       // every line read, none from a CAN identifier
  kCan,         // every line read, CAN identifiers among them: the answer is CAN's
  kUnreadable,  // a line with an identifier or header could not be read
};

// The command as a chip that echoes it leaves it in the reply, once the link has dropped
// the blanks: upper case, as the reply is read.
Str255 CommandEcho(const Str255& command);

// `lines` as ElmReplyLines holds them, rewritten: the echo of `command` taken off, each
// frame of an 11-bit (7E8-7EF) or 29-bit (18DAF1xx) identifier read through its length
// byte, each frame of a slow bus's header through its check byte, the frames of one unit together (a message of several
// frames as the count line and numbered lines), every line in upper case. A line with an identifier that could not be
// read is kept as it came.
PlainReply PlainReplyLines(Str255& lines, const Str255& command);

// On a chip of the ELM327 family, ElmReplyLines in the plain form and ElmReply its lines
// run together; for the older chips (ELM320, ELM322, ELM323) nothing changes.
PlainReply PlainElmReply(const Str255& command);
