#include "report/unit_messages.h"

#include "base/hex.h"
#include "elm/frames.h"
#include "elm/link.h"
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

// A line as a frame the report trusts: a CAN frame of eight bytes, as a unit sends it
// (the clones that drop the padding are read by the menus only), or a slow bus's frame
// whose check byte holds. A frame damaged on the bus would be read as a code the car
// did not send.
bool ReadUnitFrame(const Str255& line, Frame& frame) {
  frame = ReadFrameLine(line);
  if (frame.kind == FrameKind::kCan) return frame.data.Length() == 16;
  return frame.kind == FrameKind::kSlow && frame.whole;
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
    Frame frame;
    if (!ReadUnitFrame(line, frame)) return UnitSplit::kMalformed;
    const Str255& unit = frame.sender;
    if (frame.kind == FrameKind::kSlow) {
      if (!Add(messages, count, unit, frame.data, false)) return UnitSplit::kMalformed;
      continue;
    }

    IsoTpFrame tp = ReadIsoTp(frame.data);
    int slot = -1;
    for (int i = 0; i < open_count; i++) {
      if (open[i].unit == unit) slot = i;
    }
    switch (tp.kind) {
      case IsoTpKind::kSingle:
        if (slot >= 0 || !Add(messages, count, unit, tp.bytes, true)) return UnitSplit::kMalformed;
        break;
      case IsoTpKind::kFirst:
        if (slot >= 0 || open_count >= kMaxOpen || 2 * tp.length > Str255::kMax) return UnitSplit::kMalformed;
        open[open_count] = {unit, tp.bytes, tp.length, 1};
        open_count++;
        break;
      case IsoTpKind::kConsecutive: {
        if (slot < 0 || tp.sequence != (open[slot].next & 15)) return UnitSplit::kMalformed;
        Assembly& a = open[slot];
        int left = a.total - a.data.Length() / 2;
        a.data += Copy(tp.bytes, 1, 2 * left);
        a.next++;
        if (a.data.Length() / 2 == a.total) {
          if (!Add(messages, count, a.unit, a.data, true)) return UnitSplit::kMalformed;
          open[slot] = open[--open_count];
        }
        break;
      }
      case IsoTpKind::kFlowControl: break;  // the tester's own
      case IsoTpKind::kInvalid: return UnitSplit::kMalformed;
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
    Frame frame;
    if (!ReadUnitFrame(line, frame) || frame.sender != unit) return false;
  }
  return true;
}
