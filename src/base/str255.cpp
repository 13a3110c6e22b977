/*
 * Implements the length-prefixed string and its 1-based procedures. Growth goes through Assign and
 * the two appends, which stop at 255 bytes, so Copy and Insert inherit that limit by building
 * their results with them.
 */
#include "base/str255.h"

#include <cstring>

void Str255::Assign(std::string_view text) {
  int n = text.size() > kMax ? kMax : static_cast<int>(text.size());
  std::memcpy(bytes_ + 1, text.data(), n);
  bytes_[0] = static_cast<uint8_t>(n);
}

Str255& Str255::operator+=(const Str255& tail) {
  int room = kMax - Length();
  int n = tail.Length() < room ? tail.Length() : room;
  // The count is fixed before the length byte changes, so a string can be appended to itself.
  std::memmove(bytes_ + 1 + Length(), tail.bytes_ + 1, n);
  bytes_[0] = static_cast<uint8_t>(Length() + n);
  return *this;
}

Str255& Str255::operator+=(uint8_t c) {
  if (Length() < kMax) {
    bytes_[Length() + 1] = c;
    bytes_[0]++;
  }
  return *this;
}

// The comparison starts at the length byte, so strings of different length differ at once and
// stale bytes past the end don't count.
bool Str255::operator==(const Str255& other) const { return std::memcmp(bytes_, other.bytes_, Length() + 1) == 0; }

Str255 Copy(const Str255& text, int index, int count) {
  Str255 result;
  if (index < 1) index = 1;
  if (index > text.Length() || count <= 0) return result;
  if (count > text.Length() - index + 1) count = text.Length() - index + 1;
  for (int i = 0; i < count; i++) result += text[index + i];
  return result;
}

void Delete(Str255& text, int index, int count) {
  if (index < 1 || index > text.Length() || count <= 0) return;
  if (count > text.Length() - index + 1) count = text.Length() - index + 1;
  // Deleting 2 characters at 2 from "ABCDE" moves D and E down to positions 2 and 3, giving "ADE".
  for (int i = index; i + count <= text.Length(); i++) text[i] = text[i + count];
  text.SetLength(text.Length() - count);
}

void Insert(const Str255& source, Str255& text, int index) {
  if (source.Empty()) return;
  if (index < 1) index = 1;
  if (index > text.Length()) index = text.Length() + 1;
  // Built in a separate string, so source may be text itself. When the total passes 255, the end
  // of the old text is lost first.
  Str255 result = Copy(text, 1, index - 1);
  result += source;
  result += Copy(text, index, text.Length() - index + 1);
  text = result;
}

int Pos(const Str255& sub, const Str255& text) {
  if (sub.Empty()) return 0;
  for (int i = 1; i + sub.Length() - 1 <= text.Length(); i++) {
    if (std::memcmp(text.Data() + i - 1, sub.Data(), sub.Length()) == 0) return i;
  }
  return 0;
}

Str255 UpperCase(const Str255& text) {
  Str255 result = text;
  for (int i = 1; i <= result.Length(); i++) {
    if (result[i] >= 'a' && result[i] <= 'z') result[i] = static_cast<uint8_t>(result[i] - 32);
  }
  return result;
}

Str255 IntToStr(long value) { return Str255(std::to_string(value)); }
