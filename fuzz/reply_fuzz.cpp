// The parsers of the interface's replies: the error words, the code frames, the codes,
// and the answers of an ELM327's clones (echo, headers, case, line ends).
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/hex.h"
#include "dtc/dtc.h"
#include "elm/code_reply.h"
#include "elm/link.h"
#include "elm/plain_reply.h"

static void Check(bool ok) {
  if (!ok) std::abort();
}

// The input as the chip sent it, kept as SendCommand keeps it: without blanks and line
// ends in ElmReply, a carriage return ending each line in ElmReplyLines.
static void AsReceived(const Str255& answer) {
  ElmReply = Str255();
  ElmReplyLines = Str255();
  for (int i = 1; i <= answer.Length(); i++) {
    uint8_t c = answer[i];
    if (c == '>') break;
    if (c != ' ' && c != 13 && c != 10) ElmReply += c;
    if (c == ' ') continue;
    if (c == 10) c = 13;
    int n = ElmReplyLines.Length();
    if (c != 13 || (n > 0 && ElmReplyLines[n] != 13)) ElmReplyLines += c;
  }
}

// The hexadecimal digits of the input, upper-cased, run together.
static std::string Digits(const Str255& answer) {
  std::string digits;
  for (int i = 1; i <= answer.Length(); i++) {
    uint8_t c = answer[i];
    if (c >= 'a' && c <= 'f') c = static_cast<uint8_t>(c - 32);
    if (IsHexDigit(c)) digits += static_cast<char>(c);
  }
  return digits;
}

static bool HasNumberedLinesOrHeaders(const Str255& lines) {
  Str255 line;
  for (int pos = 1; NextReplyLine(lines, pos, line);) {
    line = UpperCase(line);
    if (Pos(":", line) > 0 || Copy(line, 1, 2) == Str255("7E") || Copy(line, 1, 2) == Str255("18")) return true;
  }
  return false;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Str255 reply;
  for (size_t i = 0; i < size && i < 255; i++) reply += data[i];

  ElmReply = reply;
  if (!ElmReply.Empty()) {
    Str255 message;
    bool known = ExplainErrorReply(message);
    Check(known == !message.Empty());
    Check(ElmReply == reply);
  }

  Str255 codes;
  CanCodeReply can = ReadCanCodeReply(reply, kStoredCodesAnswer, codes);
  Check(codes.Length() % 4 == 0);
  Check(can == CanCodeReply::kCodes || codes.Empty());
  for (int i = 1; i <= codes.Length(); i++) Check(IsHexDigit(codes[i]));

  ElmReply = reply;
  bool whole = TidyCodeReply();
  Check(ElmReply.Length() <= reply.Length());
  Check(whole == (ElmReply.Length() % 4 == 0));
  for (int k = 1; 4 * k <= ElmReply.Length(); k++) {
    Str255 code = FormatTroubleCode(Copy(ElmReply, 4 * k - 3, 4));
    Check(code.Length() == 5);
    Check(!CodeDescriptionText(code).Empty());
  }

  // The older chips: the answer is read as it always was, frames tidied and nothing else.
  Elm327Family = false;
  AsReceived(reply);
  Str255 design = ElmReply, design_lines = ElmReplyLines;
  StripSearchNotice(design);
  bool design_whole = TidyCodeFrames(design, kStoredCodesAnswer);
  CodeAnswer old_chip = ReadCodeAnswer("03", kStoredCodesAnswer);
  Check(ElmReplyLines == design_lines);
  if (old_chip == CodeAnswer::kCodes) Check(design_whole && ElmReply == design);
  // A unit's negative answer on a line of its own that leaves the frames whole can only
  // have filled up a frame cut short: no list then.
  if (old_chip == CodeAnswer::kWrongLength)
    Check((!design_whole || RefusalLine(kStoredCodesAnswer)) && ElmReply == design);

  // An ELM327, whatever its clone keeps on: the plain form is upper case, and where no
  // header or numbered line splits a code, every code listed stands in the answer.
  Elm327Family = true;
  AsReceived(reply);
  Str255 lines = ElmReplyLines;
  PlainReplyLines(lines, "03");
  for (int i = 1; i <= lines.Length(); i++) Check(lines[i] < 'a' || lines[i] > 'z');
  bool whole_codes = !HasNumberedLinesOrHeaders(ElmReplyLines);
  if (ReadCodeAnswer("03", kStoredCodesAnswer) == CodeAnswer::kCodes) {
    Check(ElmReply.Length() % 4 == 0);
    Check(HexDigitsFrom(ElmReply, 1));
    std::string digits = Digits(reply);
    for (int k = 1; whole_codes && 4 * k <= ElmReply.Length(); k++) {
      Check(digits.find(Copy(ElmReply, 4 * k - 3, 4).ToStd()) != std::string::npos);
    }
  }
  Elm327Family = false;
  return 0;
}
