#include "elm/plain_reply.h"

#include "base/hex.h"
#include "base/str255.h"
#include "elm/frames.h"
#include "elm/link.h"

namespace {

constexpr int kMaxLines = 128;  // as many lines as 255 characters can end

bool SameUnit(const Str255& one, const Str255& other) { return !one.Empty() && one == other; }

Str255 RunTogether(const Str255& lines) {
  Str255 reply;
  for (int i = 1; i <= lines.Length(); i++) {
    if (lines[i] != 13) reply += lines[i];
  }
  return reply;
}

// A frame in the plain form: a slow one its data; a CAN one by its protocol byte, a
// single frame its bytes, the first of several the count line and line 0, a consecutive
// one (2N) line N.
bool PlainFrame(const Frame& frame, Str255& out) {
  if (frame.kind == FrameKind::kSlow) {
    out = frame.data;
    return frame.whole;
  }
  IsoTpFrame tp = ReadIsoTp(frame.data);
  switch (tp.kind) {
    case IsoTpKind::kSingle: out = tp.bytes; return true;
    case IsoTpKind::kFirst:
      out = Str255::Char(HexDigitOf(tp.length >> 8)) + HexByte(static_cast<uint8_t>(tp.length & 255));
      out += 13;
      out += Str255("0:") + tp.bytes;
      return true;
    case IsoTpKind::kConsecutive: out = Str255::Char(HexDigitOf(tp.sequence)) + ":" + tp.bytes; return true;
    default: return false;
  }
}

bool IsNotice(const Str255& line) { return line == kSearchNotice || Copy(line, 1, 8) == Str255("BUSINIT:"); }

// With its CAN formatting off a clone shows each frame as it came, headers on or off:
// eight bytes, the protocol byte in front, padding behind. No plain line has that shape:
// a plain answer begins with a service's answer byte, a count line has three digits.
bool UnformattedCan(const Str255 (&lines)[kMaxLines], const Frame (&frames)[kMaxLines], int n) {
  if (SlowBus) return false;
  bool any = false;
  for (int i = 0; i < n; i++) {
    if (IsNotice(lines[i])) continue;
    if (frames[i].kind != FrameKind::kNone || lines[i].Length() != 16 || !HexDigitsFrom(lines[i], 1)) return false;
    IsoTpFrame tp = ReadIsoTp(lines[i]);
    bool answers = tp.bytes.Length() >= 2 && HexDigitValue(tp.bytes[1]) >= 4;
    if (tp.kind != IsoTpKind::kConsecutive &&
        !((tp.kind == IsoTpKind::kSingle || tp.kind == IsoTpKind::kFirst) && answers))
      return false;
    any = true;
  }
  return any;
}

void TakeEcho(Str255 (&lines)[kMaxLines], int& n, const Str255& command) {
  Str255 echo = CommandEcho(command);
  if (n == 0 || echo.Empty() || Copy(lines[0], 1, echo.Length()) != echo) return;
  if (lines[0] == echo) {
    for (int i = 1; i < n; i++) lines[i - 1] = lines[i];
    n--;
    return;
  }
  // The echo on the answer's own line: taken only when a request's answer follows.
  if (echo.Length() < 2 || !IsHexDigit(echo[1]) || !IsHexDigit(echo[2])) return;
  int service = 16 * HexDigitValue(echo[1]) + HexDigitValue(echo[2]);
  Str255 rest = Copy(lines[0], echo.Length() + 1, Str255::kMax);
  if (service < 0x40 && Copy(rest, 1, 2) == AnswerHeader(static_cast<uint8_t>(service + 0x40))) lines[0] = rest;
}

// A slow bus says so in the notice of its wake-up and in its frames' headers; a car
// keeps its bus, so what one answer showed holds for every later one.
void NoteSlowBus(const Str255& lines) {
  Str255 line;
  for (int pos = 1; NextReplyLine(lines, pos, line);) {
    line = UpperCase(line);
    if (IsBusInitDone(line) || ReadFrameLine(line).kind == FrameKind::kSlow) SlowBus = true;
  }
}

}  // namespace

Str255 CommandEcho(const Str255& command) {
  Str255 echo;
  for (int i = 1; i <= command.Length(); i++) {
    if (command[i] != ' ') echo += command[i];
  }
  return UpperCase(echo);
}

PlainReply PlainReplyLines(Str255& lines, const Str255& command) {
  Str255 in[kMaxLines];
  int n = 0;
  Str255 line;
  for (int pos = 1; n < kMaxLines && NextReplyLine(lines, pos, line);) in[n++] = UpperCase(line);
  TakeEcho(in, n, command);

  Frame frames[kMaxLines];  // the header of a line without one is empty
  for (int i = 0; i < n; i++) frames[i] = ReadFrameLine(in[i]);
  if (UnformattedCan(in, frames, n)) {
    for (int i = 0; i < n; i++) {
      if (IsNotice(in[i])) continue;
      frames[i].kind = FrameKind::kCan;
      frames[i].data = in[i];
      frames[i].whole = true;
    }
  }

  // Each unit's frames together, the units in the order they first answered: frames of
  // two units may come in turn.
  PlainReply kind = PlainReply::kPlain;
  Str255 out;
  for (int i = 0; i < n; i++) {
    bool first = true;
    for (int j = 0; j < i && first; j++) first = !SameUnit(frames[j].header, frames[i].header);
    if (!first) continue;
    for (int j = i; j < n; j++) {
      if (j > i && !SameUnit(frames[j].header, frames[i].header)) continue;
      Str255 plain = in[j];
      const Frame& frame = frames[j];
      if (frame.kind != FrameKind::kNone) {
        if (!PlainFrame(frame, plain)) {
          plain = in[j];
          kind = PlainReply::kUnreadable;
        } else if (frame.kind == FrameKind::kCan && kind == PlainReply::kPlain) {
          kind = PlainReply::kCan;
        }
      }
      out += plain;
      out += 13;
    }
  }
  lines = out;
  return kind;
}

PlainReply PlainElmReply(const Str255& command) {
  if (!Elm327Family) return PlainReply::kPlain;
  DropNoise(ElmReply);
  NoteSlowBus(ElmReplyLines);
  Str255 lines = ElmReplyLines;
  PlainReply kind = PlainReplyLines(lines, command);
  // An answer that needed nothing is left as it came, even where its lines were cut.
  if (RunTogether(lines) == RunTogether(ElmReplyLines)) return kind;
  // Lines cut off where the 255 characters ended may lack frames that ElmReply still
  // holds: what is read from them is not the whole answer.
  if (ElmReplyLines.Length() == Str255::kMax) kind = PlainReply::kUnreadable;
  ElmReplyLines = lines;
  ElmReply = RunTogether(lines);
  return kind;
}
