// The parsers of the interface's replies: the error words, the code frames, the codes.
#include <cstdint>
#include <cstdlib>

#include "dtc/dtc.h"
#include "elm/code_reply.h"
#include "elm/link.h"

static void Check(bool ok) {
  if (!ok) std::abort();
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
  for (int i = 1; i <= codes.Length(); i++)
    Check((codes[i] >= '0' && codes[i] <= '9') || (codes[i] >= 'A' && codes[i] <= 'F'));

  ElmReply = reply;
  bool whole = TidyCodeReply();
  Check(ElmReply.Length() <= reply.Length());
  Check(whole == (ElmReply.Length() % 4 == 0));
  for (int k = 1; 4 * k <= ElmReply.Length(); k++) {
    Str255 code = FormatTroubleCode(Copy(ElmReply, 4 * k - 3, 4));
    Check(code.Length() == 5);
    Check(!CodeDescriptionText(code).Empty());
  }
  return 0;
}
