// An answer read with the headers on, split into the messages of the units that sent
// them: on CAN each unit's frames joined into its message (ISO 15765-2), on the slow
// buses each frame a message of its own, its header and check byte taken off.
#pragma once

#include <cstdint>

#include "base/str255.h"

constexpr int kMaxUnitMessages = 64;

struct UnitMessage {
  Str255 unit;  // the sender: "7E8", "18DAF110" on CAN, its address ("10") on the slow buses
  Str255 data;  // the message: two upper-case hexadecimal digits a byte, no blanks
  bool can;
};

enum class UnitSplit : uint8_t {
  kMessages,   // every line a frame, every message whole
  kNotFrames,  // a line that is no frame: an error word, a text of the chip's own
  kMalformed,  // frames, but one cut, damaged (its check byte), out of order, or more than can be kept
};

// `lines` as the link keeps them (a line to a carriage return, blanks dropped); the
// chip's notices (SEARCHING..., BUS INIT: ...OK) are passed over, and so is the echo of
// `command` in front, which a clone may keep on whatever it was told.
// `why`, when given, says what was wrong with a malformed answer.
UnitSplit SplitUnitMessages(const Str255& lines, const Str255& command, UnitMessage* messages, int& count,
                            Str255* why = nullptr);
// The same of `line_count` lines, as ElmReplyLineList keeps them; `lost`: the answer
// lost lines or the end of one.
UnitSplit SplitUnitMessages(const Str255* lines, int line_count, bool lost, const Str255& command,
                            UnitMessage* messages, int& count, Str255* why = nullptr);

// The byte at `pos` (1-based, two digits) of a message's data.
uint8_t MessageByte(const Str255& data, int pos);

// Whether every frame of `lines` that the link kept whole came from `unit`: of an
// answer cut at the end of what the link keeps, the last line, cut, is passed over.
bool OnlyFramesOf(const Str255& lines, const Str255& command, const Str255& unit);
