// The chip's answers to the services that answer with trouble codes: the stored codes
// (03), the pending ones (07) and the permanent ones (0A). Each reader takes the
// service's answer byte, so another service of codes is a call, not a copy.
#pragma once

#include <cstdint>

#include "base/str255.h"

// A service's answer byte is its number with bit 6 set.
constexpr uint8_t kStoredCodesAnswer = 0x43;
constexpr uint8_t kPendingCodesAnswer = 0x47;
constexpr uint8_t kPermanentCodesAnswer = 0x4A;

// Turns the frames of the slow buses, run together in `reply` as the link keeps them,
// into the raw code list in place; false when the frames held a wrong number of bytes.
bool TidyCodeFrames(Str255& reply, uint8_t answer);
// The stored codes in ElmReply, tidied where they stand.
bool TidyCodeReply();

// How an answer reads as the messages of the CAN protocols, one per unit that
// answered: a single frame (the answer byte, a count N of at most 2, then N codes) or a
// count line and numbered lines. A unit's negative answer (7F, the service, a reason)
// beside the others' messages holds no codes and is passed over.
enum class CanCodeReply : uint8_t {
  kNotCan,     // frames of the slow buses, other lines, or no code answer at all
  kCodes,      // every unit read: the raw code list
  kMalformed,  // a line missing, out of order, a count that does not match, or a line
               // of another kind among the messages
};
// `lines` as ElmReplyLines holds them in the plain form (PlainReplyLines); `codes` gets
// the raw code list. Meant for a chip of the ELM327 family only: the older chips
// (ELM320, ELM322, ELM323) send frames of the slow buses, which TidyCodeFrames reads.
CanCodeReply ReadCanCodeReply(const Str255& lines, uint8_t answer, Str255& codes);

// Whether a line of ElmReplyLines is a unit's negative answer to the service of `answer`.
bool RefusalLine(uint8_t answer);

// What an answer to a request for codes came to, read from ElmReply and ElmReplyLines
// as SendCommand left them.
enum class CodeAnswer : uint8_t {
  kCodes,        // ElmReply holds the raw code list
  kEmpty,        // nothing but notices
  kWrongLength,  // frames or messages of the service, but not a whole number of codes
  kOther,        // not the service's answer: an error word, a negative answer, ...
};
// `command` is the request that was sent (its echo is taken off on a chip of the ELM327
// family), `answer` its service's answer byte. On the older chips (ELM320, ELM322,
// ELM323) the frames are tidied as they always were; on the ELM327 family an answer in
// CAN's own shapes is read as CAN, everything else as frames.
CodeAnswer ReadCodeAnswer(const Str255& command, uint8_t answer);
