#include "report/unit_messages.h"

#include "base/globals.h"
#include "base/hex.h"
#include "elm/frames.h"
#include "elm/link.h"
#include "elm/plain_reply.h"

namespace {

constexpr int kMaxOpen = 8;

// The lines of an answer given as one string, one by one.
QV_GLOBAL Str255 SplitLines[kMaxReplyLines];

// A message of several CAN frames while its frames come.
struct Assembly {
  Str255 unit;
  Str255 data;
  int total;  // bytes
  int next;   // the sequence number the next frame must carry
};

bool IsNotice(const Str255& line) { return line == kSearchNotice || IsBusInitDone(line); }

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

// A line as a frame the report trusts: a CAN frame of eight bytes, as a unit sends it,
// or shorter where its protocol byte says just that many (some adapters drop the
// padding); or a slow bus's frame whose check byte holds. A frame damaged on the bus
// would be read as a code the car did not send.
bool ReadUnitFrame(const Str255& line, Frame& frame) {
  frame = ReadFrameLine(line);
  if (frame.kind == FrameKind::kCan) {
    if (frame.data.Length() == 16) return true;
    IsoTpFrame tp = ReadIsoTp(frame.data);
    return (tp.kind == IsoTpKind::kSingle && frame.data.Length() == 2 + 2 * tp.length) ||
           tp.kind == IsoTpKind::kConsecutive;
  }
  return frame.kind == FrameKind::kSlow && frame.whole;
}

UnitSplit Malformed(Str255* why, const char* reason) {
  if (why) *why = reason;
  return UnitSplit::kMalformed;
}

}  // namespace

uint8_t MessageByte(const Str255& data, int pos) {
  int i = 2 * pos - 1;
  if (i + 1 > data.Length()) return 0;
  return static_cast<uint8_t>(16 * HexDigitValue(data[i]) + HexDigitValue(data[i + 1]));
}

UnitSplit SplitUnitMessages(const Str255& lines, const Str255& command, UnitMessage* messages, int& count,
                            Str255* why) {
  Str255* list = SplitLines;
  int n = 0;
  Str255 line;
  bool lost = lines.Length() >= Str255::kMax;
  for (int pos = 1; NextReplyLine(lines, pos, line);) {
    if (n == kMaxReplyLines) {
      lost = true;
      break;
    }
    list[n++] = line;
  }
  return SplitUnitMessages(list, n, lost, command, messages, count, why);
}

UnitSplit SplitUnitMessages(const Str255* lines, int line_count, bool lost, const Str255& command,
                            UnitMessage* messages, int& count, Str255* why) {
  count = 0;
  // A longer answer than the link keeps has lost its end.
  if (lost) return Malformed(why, "longer than the adapter's answer can be kept");
  Assembly open[kMaxOpen];
  int open_count = 0;
  Str255 echo = CommandEcho(command);
  for (int index = 0; index < line_count; index++) {
    Str255 line = UpperCase(lines[index]);
    if (IsNotice(line) || (index == 0 && line == echo)) continue;
    if (line.Empty() || !HexDigitsFrom(line, 1)) return UnitSplit::kNotFrames;
    Frame frame;
    if (!ReadUnitFrame(line, frame)) {
      return Malformed(why, frame.kind == FrameKind::kSlow ? "a frame whose check byte does not hold"
                                                           : "a frame whose length byte does not match its bytes");
    }
    const Str255& unit = frame.sender;
    if (frame.kind == FrameKind::kSlow) {
      if (!Add(messages, count, unit, frame.data, false)) return Malformed(why, "more messages than the report keeps");
      continue;
    }

    IsoTpFrame tp = ReadIsoTp(frame.data);
    int slot = -1;
    for (int i = 0; i < open_count; i++) {
      if (open[i].unit == unit) slot = i;
    }
    switch (tp.kind) {
      case IsoTpKind::kSingle:
        if (slot >= 0) return Malformed(why, "a unit's frame inside another message of its own");
        if (!Add(messages, count, unit, tp.bytes, true)) return Malformed(why, "more messages than the report keeps");
        break;
      case IsoTpKind::kFirst:
        if (slot >= 0 || open_count >= kMaxOpen) return Malformed(why, "a message begun before another ended");
        if (2 * tp.length > Str255::kMax) return Malformed(why, "a message longer than the report keeps");
        open[open_count] = {unit, tp.bytes, tp.length, 1};
        open_count++;
        break;
      case IsoTpKind::kConsecutive: {
        if (slot < 0 || tp.sequence != (open[slot].next & 15)) return Malformed(why, "a frame out of order");
        Assembly& a = open[slot];
        int left = a.total - a.data.Length() / 2;
        // Unpadded, a frame carries what is left exactly; only the last may be short.
        if (frame.data.Length() < 16 && tp.bytes.Length() != 2 * left)
          return Malformed(why, "a frame whose length does not match what its message has left");
        a.data += Copy(tp.bytes, 1, 2 * left);
        a.next++;
        if (a.data.Length() / 2 == a.total) {
          if (!Add(messages, count, a.unit, a.data, true)) return Malformed(why, "more messages than the report keeps");
          open[slot] = open[--open_count];
        }
        break;
      }
      case IsoTpKind::kFlowControl: break;  // the tester's own
      case IsoTpKind::kInvalid: return Malformed(why, "a frame whose length byte does not match its bytes");
    }
  }
  return open_count == 0 ? UnitSplit::kMessages : Malformed(why, "a message whose last frames are missing");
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
