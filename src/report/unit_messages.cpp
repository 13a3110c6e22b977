#include "report/unit_messages.h"

#include "base/hex.h"
#include "elm/code_reply.h"
#include "elm/plain_reply.h"

namespace {

constexpr int kMaxOpen = 8;

// A message of several CAN frames while its frames come.
struct Assembly {
  Str255 unit;
  Str255 data;
  int total;  // bytes
  int next;   // the sequence number the next frame must carry
};

bool IsNotice(const Str255& line) {
  if (line == kSearchNotice) return true;
  return Copy(line, 1, 8) == Str255("BUSINIT:") && Copy(line, line.Length() - 1, 2) == Str255("OK");
}

bool Add(UnitMessage* messages, int& count, const Str255& unit, const Str255& data, bool can) {
  if (count >= kMaxUnitMessages) return false;
  messages[count].unit = unit;
  messages[count].data = data;
  messages[count].can = can;
  count++;
  return true;
}

// The notices and the echo in front, which are no frames.
bool PassedOver(const Str255& line, int pos, const Str255& echo) {
  return IsNotice(line) || (pos == line.Length() + 2 && line == echo);
}

// A frame's sender and data: a CAN identifier and the eight bytes behind it, or a slow
// bus's priority, receiver and sender, the data, the check byte. False for a line of
// neither shape.
bool ReadFrame(const Str255& line, Str255& unit, Str255& data, bool& can) {
  int length = line.Length();
  can = true;
  if (length == 19) {  // 11-bit identifier, then the eight data bytes
    unit = Copy(line, 1, 3);
    data = Copy(line, 4, 16);
  } else if (length == 24 && Copy(line, 1, 4) == Str255("18DA")) {  // 29-bit
    unit = Copy(line, 1, 8);
    data = Copy(line, 9, 16);
  } else if (length % 2 == 0 && length >= 10) {
    can = false;
    unit = Copy(line, 5, 2);
    data = Copy(line, 7, length - 8);
  } else {
    return false;
  }
  return true;
}

}  // namespace

uint8_t MessageByte(const Str255& data, int pos) {
  int i = 2 * pos - 1;
  if (i + 1 > data.Length()) return 0;
  return static_cast<uint8_t>(16 * HexDigitValue(data[i]) + HexDigitValue(data[i + 1]));
}

UnitSplit SplitUnitMessages(const Str255& lines, const Str255& command, UnitMessage* messages, int& count) {
  count = 0;
  // The link keeps no more than this; a longer answer has lost its end.
  if (lines.Length() >= Str255::kMax) return UnitSplit::kMalformed;
  Assembly open[kMaxOpen];
  int open_count = 0;
  Str255 echo = CommandEcho(command);
  Str255 line;
  for (int pos = 1; NextReplyLine(lines, pos, line);) {
    line = UpperCase(line);
    if (PassedOver(line, pos, echo)) continue;
    if (line.Empty() || !HexDigitsFrom(line, 1)) return UnitSplit::kNotFrames;
    Str255 unit, data;
    bool can = false;
    if (!ReadFrame(line, unit, data, can)) return UnitSplit::kMalformed;
    if (!can) {
      if (!Add(messages, count, unit, data, false)) return UnitSplit::kMalformed;
      continue;
    }

    uint8_t pci = MessageByte(data, 1);
    int slot = -1;
    for (int i = 0; i < open_count; i++) {
      if (open[i].unit == unit) slot = i;
    }
    switch (pci >> 4) {
      case 0: {  // a single frame
        int n = pci & 15;
        if (n < 1 || n > 7 || slot >= 0) return UnitSplit::kMalformed;
        if (!Add(messages, count, unit, Copy(data, 3, 2 * n), true)) return UnitSplit::kMalformed;
        break;
      }
      case 1: {  // the first of several: the length, six bytes
        int total = 256 * (pci & 15) + MessageByte(data, 2);
        if (slot >= 0 || open_count >= kMaxOpen || total < 8 || 2 * total > Str255::kMax) return UnitSplit::kMalformed;
        open[open_count] = {unit, Copy(data, 5, 12), total, 1};
        open_count++;
        break;
      }
      case 2: {  // the next, seven bytes, numbered modulo 16
        if (slot < 0 || (pci & 15) != (open[slot].next & 15)) return UnitSplit::kMalformed;
        Assembly& a = open[slot];
        int left = a.total - a.data.Length() / 2;
        a.data += Copy(data, 3, 2 * (left < 7 ? left : 7));
        a.next++;
        if (a.data.Length() / 2 == a.total) {
          if (!Add(messages, count, a.unit, a.data, true)) return UnitSplit::kMalformed;
          open[slot] = open[--open_count];
        }
        break;
      }
      case 3: break;  // flow control, the tester's own
      default: return UnitSplit::kMalformed;
    }
  }
  return open_count == 0 ? UnitSplit::kMessages : UnitSplit::kMalformed;
}

bool OnlyFramesOf(const Str255& lines, const Str255& command, const Str255& unit) {
  Str255 echo = CommandEcho(command);
  Str255 line;
  for (int pos = 1; NextReplyLine(lines, pos, line);) {
    line = UpperCase(line);
    if (PassedOver(line, pos, echo)) continue;
    // The last line without its carriage return is the one the link cut.
    if (pos == lines.Length() + 2 && lines[lines.Length()] != 13) break;
    Str255 sender, data;
    bool can = false;
    if (line.Empty() || !HexDigitsFrom(line, 1) || !ReadFrame(line, sender, data, can) || sender != unit) return false;
  }
  return true;
}
