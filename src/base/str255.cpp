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

bool Str255::operator==(const Str255& other) const { return std::memcmp(bytes_, other.bytes_, Length() + 1) == 0; }

Str255 Copy(const Str255& s, int index, int count) {
  Str255 r;
  if (index < 1) index = 1;
  if (index > s.Length() || count <= 0) return r;
  if (count > s.Length() - index + 1) count = s.Length() - index + 1;
  for (int i = 0; i < count; i++) r += s[index + i];
  return r;
}

void Delete(Str255& s, int index, int count) {
  if (index < 1 || index > s.Length() || count <= 0) return;
  if (count > s.Length() - index + 1) count = s.Length() - index + 1;
  for (int i = index; i + count <= s.Length(); i++) s[i] = s[i + count];
  s.SetLength(s.Length() - count);
}

void Insert(const Str255& source, Str255& s, int index) {
  if (source.Empty()) return;
  if (index < 1) index = 1;
  if (index > s.Length()) index = s.Length() + 1;
  Str255 r = Copy(s, 1, index - 1);
  r += source;
  r += Copy(s, index, s.Length() - index + 1);
  s = r;
}

int Pos(const Str255& sub, const Str255& s) {
  if (sub.Empty()) return 0;
  for (int i = 1; i + sub.Length() - 1 <= s.Length(); i++) {
    if (std::memcmp(s.Data() + i - 1, sub.Data(), sub.Length()) == 0) return i;
  }
  return 0;
}

Str255 UpperCase(const Str255& s) {
  Str255 r = s;
  for (int i = 1; i <= r.Length(); i++) {
    if (r[i] >= 'a' && r[i] <= 'z') r[i] = static_cast<uint8_t>(r[i] - 32);
  }
  return r;
}

Str255 IntToStr(long value) { return Str255(std::to_string(value)); }
