#include "elm/code_reply.h"

#include "base/hex.h"
#include "base/str255.h"
#include "elm/link.h"
#include "elm/plain_reply.h"

// Four hexadecimal digits a code, back to back, without the fillers.
bool TidyCodeFrames(Str255& reply, uint8_t answer) {
  Str255 header = AnswerHeader(answer);
  for (int i = 1; i < reply.Length(); i += 14) {
    if (reply[i] == header[1] && reply[i + 1] == header[2]) reply[i] = reply[i + 1] = ' ';
  }
  // Fillers: the three code places behind each frame's header, taken from the last to
  // the first so that deleting keeps the lower places where they were.
  int places[64];
  int n = 0;
  for (int frame = 0; 14 * frame + 3 + 3 <= reply.Length(); frame++) {
    for (int offset = 3; offset <= 11; offset += 4) {
      int p = 14 * frame + offset;
      if (p + 3 <= reply.Length()) places[n++] = p;
    }
  }
  while (n > 0) {
    int p = places[--n];
    if (Copy(reply, p, 4) == Str255("0000")) Delete(reply, p, 4);
  }
  for (int i = reply.Length(); i >= 1; i--) {
    if (reply[i] == ' ') Delete(reply, i, 1);
  }
  return reply.Length() % 4 == 0;
}

bool TidyCodeReply() { return TidyCodeFrames(ElmReply, kStoredCodesAnswer); }

namespace {

bool StartsWith(const Str255& line, const Str255& header) { return Copy(line, 1, header.Length()) == header; }

// A single CAN frame carries seven bytes: the answer byte, the count and two codes at
// most. Other lengths are frames of the slow buses, read as frames.
bool IsSingleFrame(const Str255& line, const Str255& header) {
  return (line.Length() == 4 || line.Length() == 8 || line.Length() == 12) && StartsWith(line, header) &&
         HexDigitsFrom(line, 1);
}

// A unit that cannot answer the service: 7F, the service, the reason.
bool IsNegativeAnswer(const Str255& line, uint8_t answer) {
  return line.Length() == 6 && StartsWith(line, Str255("7F") + AnswerHeader(static_cast<uint8_t>(answer - 0x40))) &&
         HexDigitsFrom(line, 5);
}

// The byte count in front of a message of several frames.
bool IsCountLine(const Str255& line) { return line.Length() == 3 && HexDigitsFrom(line, 1); }

// The lines of a message of several frames from `first` on, joined in order without the
// padding of the last: numbered ("0:", "1:" ...), or bare as some clones leave them.
// The message's hexadecimal digits in `message`.
bool JoinSegments(const Str255& lines, int& pos, int total, Str255 line, Str255& message) {
  if (2 * total > Str255::kMax) return false;  // more than the answer could have kept
  message = Str255();
  bool labelled = line.Length() >= 2 && line[2] == ':';
  for (int index = 0; message.Length() < 2 * total; index++) {
    if (index > 0 && !NextReplyLine(lines, pos, line)) return false;
    Str255 data = line;
    if (labelled) {
      if (line.Length() < 2 || line[1] != HexDigitOf(index) || line[2] != ':') return false;
      data = Copy(line, 3, Str255::kMax);
    }
    if (data.Length() < 2 || data.Length() % 2 != 0 || !HexDigitsFrom(data, 1)) return false;
    // The first frame carries six bytes, each one after it seven.
    int bytes = data.Length() / 2;
    int full = index == 0 ? 6 : 7;
    int left = total - message.Length() / 2;
    if (bytes > full || (bytes < full && bytes < left)) return false;
    message += Copy(data, 1, 2 * (bytes < left ? bytes : left));
  }
  return true;
}

// The first frame of a message of several, bare: six bytes, a count of more codes than
// a single frame holds.
bool IsBareFirstFrame(const Str255& line) {
  return line.Length() == 12 && 16 * HexDigitValue(line[3]) + HexDigitValue(line[4]) >= 3;
}

// One unit's message: the answer byte, the count, that many codes; filler codes are
// dropped, as the raw code list never holds them.
bool AddCodes(const Str255& message, const Str255& header, Str255& codes) {
  if (message.Length() < 4 || !StartsWith(message, header)) return false;
  int count = 16 * HexDigitValue(message[3]) + HexDigitValue(message[4]);
  if (message.Length() != 4 + 4 * count) return false;
  for (int k = 0; k < count; k++) {
    Str255 code = Copy(message, 5 + 4 * k, 4);
    if (code != Str255("0000") && codes.Length() + 4 <= Str255::kMax) codes += code;
  }
  return true;
}

CanCodeReply Malformed(Str255& codes) {
  codes = Str255();
  return CanCodeReply::kMalformed;
}

}  // namespace

CanCodeReply ReadCanCodeReply(const Str255& lines, uint8_t answer, Str255& codes) {
  codes = Str255();
  Str255 header = AnswerHeader(answer);
  Str255 line;
  int start = 1;
  if (NextReplyLine(lines, start, line) && line != kSearchNotice) start = 1;
  // Read as CAN only when some unit answered in a shape of CAN's own.
  bool can = false;
  for (int pos = start; NextReplyLine(lines, pos, line);) can |= IsSingleFrame(line, header) || IsCountLine(line);
  if (!can) return CanCodeReply::kNotCan;

  for (int pos = start; NextReplyLine(lines, pos, line);) {
    if (IsNegativeAnswer(line, answer)) continue;
    Str255 message = line;
    if (IsCountLine(line)) {
      int total = 256 * HexDigitValue(line[1]) + 16 * HexDigitValue(line[2]) + HexDigitValue(line[3]);
      Str255 first;
      if (!NextReplyLine(lines, pos, first) || !JoinSegments(lines, pos, total, first, message))
        return Malformed(codes);
    } else if (!IsSingleFrame(line, header)) {
      return Malformed(codes);
    } else if (IsBareFirstFrame(line)) {
      int total = 2 + 2 * (16 * HexDigitValue(line[3]) + HexDigitValue(line[4]));
      if (!JoinSegments(lines, pos, total, line, message)) return Malformed(codes);
    }
    if (!AddCodes(message, header, codes)) return Malformed(codes);
  }
  return CanCodeReply::kCodes;
}

static bool WholeFrames(const Str255& reply, uint8_t answer) {
  Str255 header = AnswerHeader(answer);
  for (int i = 1; i < reply.Length(); i += 14) {
    if (Copy(reply, i, 2) != header) return false;
  }
  return HexDigitsFrom(reply, 1);
}

// On a chip of the ELM327 family each frame stands on a line of its own: a unit's
// negative answer, or the notice of a bus woken again, is passed over as a whole line,
// where run together with the frames it would shift their codes.
static void DropRefusalLines(uint8_t answer) {
  Str255 kept, line;
  bool frames = false, dropped = false;
  for (int pos = 1; NextReplyLine(ElmReplyLines, pos, line);) {
    if (IsNegativeAnswer(line, answer) || line == Str255("BUSINIT:...OK")) {
      dropped = true;
    } else if (line != kSearchNotice) {
      frames |= StartsWith(line, AnswerHeader(answer));
      kept += line;
    }
  }
  // Lines cut at the end of what is kept could lose a frame that ElmReply holds.
  if (frames && dropped && ElmReplyLines.Length() < Str255::kMax) ElmReply = kept;
}

bool RefusalLine(uint8_t answer) {
  Str255 line;
  for (int pos = 1; NextReplyLine(ElmReplyLines, pos, line);) {
    if (IsNegativeAnswer(UpperCase(line), answer)) return true;
  }
  return false;
}

CodeAnswer ReadCodeAnswer(const Str255& command, uint8_t answer) {
  PlainReply plain = PlainElmReply(command);
  // Only a chip of the ELM327 family searches; on the older ones the notice is no answer.
  if (Elm327Family) {
    StripSearchNotice(ElmReply);
    DropRefusalLines(answer);
  }
  Str255 can_codes;
  CanCodeReply can = CanCodeReply::kNotCan;
  // On a slow bus no answer is CAN's: a frame cut short would read as a count and codes.
  if (Elm327Family && !SlowBus) can = ReadCanCodeReply(ElmReplyLines, answer, can_codes);
  // A unit's frame that could not be read may have held codes: no list without them.
  // Lines that fill all the room kept may have lost a unit's last frames whole.
  bool lines_full = ElmReplyLines.Length() == Str255::kMax;
  if ((plain == PlainReply::kUnreadable || lines_full) && can == CanCodeReply::kCodes) can = CanCodeReply::kMalformed;
  bool frames = Copy(ElmReply, 1, 2) == AnswerHeader(answer);
  if (ElmReply.Empty()) return CodeAnswer::kEmpty;
  if (can == CanCodeReply::kCodes) {
    ElmReply = can_codes;
    return CodeAnswer::kCodes;
  }
  if (!frames && can == CanCodeReply::kNotCan) return CodeAnswer::kOther;
  // An ELM327 runs frames of the slow buses together only whole: each begins with the
  // answer byte, every digit is hexadecimal. Anything else would shift codes into
  // places that hold none. What came with CAN identifiers is CAN's, never such frames.
  // On the older chips a unit's negative answer, a line of its own, runs into the frames:
  // where they still come out a whole number of codes, it filled up a frame cut short,
  // and those codes would be made up.
  bool aligned = Elm327Family ? plain == PlainReply::kPlain && WholeFrames(ElmReply, answer) : !RefusalLine(answer);
  // A broken CAN answer that begins like frames is tidied as frames all the same, for
  // the records, but its codes are not shown.
  bool whole = frames && TidyCodeFrames(ElmReply, answer) && aligned;
  return whole && can == CanCodeReply::kNotCan ? CodeAnswer::kCodes : CodeAnswer::kWrongLength;
}
