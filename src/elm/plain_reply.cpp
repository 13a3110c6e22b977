#include "elm/plain_reply.h"

#include "base/hex.h"
#include "base/str255.h"
#include "elm/code_reply.h"
#include "elm/link.h"

namespace {

constexpr int kMaxLines = 128;  // as many lines as 255 characters can end

int ByteAt(const Str255& data, int index) {  // index 0 is the first byte
  return 16 * HexDigitValue(data[2 * index + 1]) + HexDigitValue(data[2 * index + 2]);
}

// The slow buses' header: three bytes, the priority and target of J1850 and ISO 9141
// (48 6B, 41 6B), or the format byte and the tester of ISO 14230 (8N F1).
constexpr int kSlowHeader = 6;

// The length in digits of the identifier or header in front of a frame, 0 without one:
// a CAN unit's 7E8-7EF (three digits, so the line's length is odd) or 18DAF1xx (eight),
// the length byte behind it; or a slow bus's header, a check byte at the end.
int IdentifierLength(const Str255& line) {
  if (!HexDigitsFrom(line, 1)) return 0;
  if (line.Length() >= 5 && line.Length() % 2 == 1 && line[1] == '7' && line[2] == 'E' && line[3] >= '8') return 3;
  if (line.Length() >= 10 && line.Length() % 2 == 0 && Copy(line, 1, 6) == Str255("18DAF1")) return 8;
  if (line.Length() >= kSlowHeader + 4 && line.Length() % 2 == 0 &&
      (Copy(line, 1, 4) == Str255("486B") || Copy(line, 1, 4) == Str255("416B") ||
       ((ByteAt(line, 0) & 0xC0) == 0x80 && ByteAt(line, 1) == 0xF1))) {
    return kSlowHeader;
  }
  return 0;
}

uint8_t J1850Crc(const Str255& line, int bytes) {
  uint8_t crc = 0xFF;
  for (int i = 0; i < bytes; i++) {
    crc = static_cast<uint8_t>(crc ^ ByteAt(line, i));
    for (int bit = 0; bit < 8; bit++) crc = static_cast<uint8_t>((crc & 0x80) ? (crc << 1) ^ 0x1D : crc << 1);
  }
  return static_cast<uint8_t>(~crc);
}

// A frame of a slow bus: its data between the header and the check byte, which is the
// sum of the bytes before it (ISO) or their CRC (J1850). ISO 14230 counts the data in
// its format byte.
bool ReadSlowFrame(const Str255& line, Str255& out) {
  int bytes = line.Length() / 2;
  int sum = 0;
  for (int i = 0; i < bytes - 1; i++) sum += ByteAt(line, i);
  int check = ByteAt(line, bytes - 1);
  if ((sum & 255) != check && J1850Crc(line, bytes - 1) != check) return false;
  int data = bytes - 4;
  if (ByteAt(line, 1) == 0xF1 && (ByteAt(line, 0) & 0x3F) != 0 && (ByteAt(line, 0) & 0x3F) != data) return false;
  out = Copy(line, kSlowHeader + 1, 2 * data);
  return true;
}

bool SameUnit(const Str255& one, int one_id, const Str255& other, int other_id) {
  return one_id > 0 && one_id == other_id && Copy(one, 1, one_id) == Copy(other, 1, other_id);
}

Str255 RunTogether(const Str255& lines) {
  Str255 reply;
  for (int i = 1; i <= lines.Length(); i++) {
    if (lines[i] != 13) reply += lines[i];
  }
  return reply;
}

// A frame behind its identifier, by its protocol byte: a single frame (0N, N bytes
// follow) becomes its bytes; the first frame of several (1N NN, the length in twelve
// bits) becomes the count line and line 0; a consecutive one (2N) line N. A CAN frame
// holds eight bytes; the ones beyond the length are padding.
bool ReadFrame(const Str255& data, Str255& out) {
  int bytes = data.Length() / 2;
  if (bytes < 1 || bytes > 8) return false;
  int pci = ByteAt(data, 0);
  static const char kDigits[] = "0123456789ABCDEF";
  switch (pci >> 4) {
    case 0: {
      int n = pci & 15;
      if (n < 1 || n > 7 || n > bytes - 1) return false;
      out = Copy(data, 3, 2 * n);
      return true;
    }
    case 1: {
      if (bytes < 3) return false;
      int total = 256 * (pci & 15) + ByteAt(data, 1);
      if (total < 8) return false;
      out = Str255::Char(static_cast<uint8_t>(kDigits[total >> 8])) + AnswerHeader(static_cast<uint8_t>(total & 255));
      out += 13;
      out += Str255("0:") + Copy(data, 5, 2 * (bytes - 2));
      return true;
    }
    case 2:
      if (bytes < 2) return false;
      out = Str255::Char(static_cast<uint8_t>(kDigits[pci & 15])) + ":" + Copy(data, 3, 2 * (bytes - 1));
      return true;
    default: return false;
  }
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

  int ids[kMaxLines];
  for (int i = 0; i < n; i++) ids[i] = IdentifierLength(in[i]);

  // Each unit's frames together, the units in the order they first answered: frames of
  // two units may come in turn.
  PlainReply kind = PlainReply::kPlain;
  Str255 out;
  for (int i = 0; i < n; i++) {
    bool first = true;
    for (int j = 0; j < i && first; j++) first = !SameUnit(in[j], ids[j], in[i], ids[i]);
    if (!first) continue;
    for (int j = i; j < n; j++) {
      if (j > i && !SameUnit(in[j], ids[j], in[i], ids[i])) continue;
      Str255 plain = in[j];
      if (ids[j] > 0) {
        bool frame = ids[j] == kSlowHeader ? ReadSlowFrame(in[j], plain)
                                           : ReadFrame(Copy(in[j], ids[j] + 1, Str255::kMax), plain);
        if (!frame) {
          plain = in[j];
          kind = PlainReply::kUnreadable;
        } else if (ids[j] != kSlowHeader && kind == PlainReply::kPlain) {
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
