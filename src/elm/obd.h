// The OBD-II operations of the menus: read the stored codes, clear them.
#pragma once

#include <cstdint>

#include "base/str255.h"

void ReadTroubleCodes();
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
void ClearTroubleCodes();
