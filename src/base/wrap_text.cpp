#include "base/wrap_text.h"

namespace {

bool LineStart(int p, int l) { return p % l == 1 % l; }
bool LineEnd(int p, int l) { return p % l == 0; }

// Length of the run of non-blanks around positions i and i + 1.
int WordLength(const Str255& text, int i) {
  int start = i, end = i + 1;
  while (start > 1 && text[start - 1] != ' ') start--;
  while (end < text.Length() && text[end + 1] != ' ') end++;
  return end - start + 1;
}

}  // namespace

void WrapText(Str255& Text, int16_t Width) {
  const int l = Width - 2;
  if (l < 1) return;

  // Carriage returns: a blank, then blanks until what followed starts a line.
  for (int i = 1; i <= Text.Length(); i++) {
    if (Text[i] != 13) continue;
    Text[i] = ' ';
    int n = (l - i % l) % l;
    for (int k = 0; k < n; k++) Insert(" ", Text, i + 1);
    i += n;
  }

  // Word wrap: a word running across a line end is pushed on, a blank at a time, to
  // the start of the next line. A word longer than a line could never get there; it
  // is broken at the line end instead of pushed until the text is full.
  int c = 1;
  for (int i = 1; i < Text.Length();) {
    if (LineEnd(i, l) && Text[i] != ' ' && Text[i + 1] != ' ' && WordLength(Text, i) <= l) {
      Insert(" ", Text, c);
      continue;
    }
    if (Text[i] == ' ') c = i;
    i++;
  }

  // A line's leading blank moves to the end of that line.
  for (int i = 1; i < Text.Length(); i++) {
    if (LineStart(i, l) && Text[i] == ' ') {
      Delete(Text, i, 1);
      Insert(" ", Text, i + l - 1);
    }
  }

  while (Text.Length() % l != 0 && Text.Length() < Str255::kMax) Text += ' ';
}
