#include "base/str255.h"
#include "elm/link.h"

// Turns the frames of an answer to "03" into the raw code list: four hexadecimal
// digits a code, back to back, without the fillers.
bool TidyCodeReply() {
  for (int i = 1; i < ElmReply.Length(); i += 14) {
    if (ElmReply[i] == '4' && ElmReply[i + 1] == '3') ElmReply[i] = ElmReply[i + 1] = ' ';
  }
  // Fillers: the three code places behind each frame's header, taken from the last to
  // the first so that deleting keeps the lower places where they were.
  int places[64];
  int n = 0;
  for (int frame = 0; 14 * frame + 3 + 3 <= ElmReply.Length(); frame++) {
    for (int offset = 3; offset <= 11; offset += 4) {
      int p = 14 * frame + offset;
      if (p + 3 <= ElmReply.Length()) places[n++] = p;
    }
  }
  while (n > 0) {
    int p = places[--n];
    if (Copy(ElmReply, p, 4) == Str255("0000")) Delete(ElmReply, p, 4);
  }
  for (int i = ElmReply.Length(); i >= 1; i--) {
    if (ElmReply[i] == ' ') Delete(ElmReply, i, 1);
  }
  return ElmReply.Length() % 4 == 0;
}
