// The system's one string type: up to 255 bytes (code page 437), length-prefixed,
// 1-based. Anything that would make it longer is dropped without notice, as every text
// of the program relies on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class Str255 {
 public:
  static constexpr int kMax = 255;

  constexpr Str255() = default;
  Str255(const char* text) { Assign(text); }         // NOLINT: texts are literals
  Str255(std::string_view text) { Assign(text); }    // NOLINT
  Str255(const std::string& text) { Assign(text); }  // NOLINT
  static Str255 Char(uint8_t c) {
    Str255 result;
    result.bytes_[0] = 1;
    result.bytes_[1] = c;
    return result;
  }

  int Length() const { return bytes_[0]; }
  bool Empty() const { return bytes_[0] == 0; }

  // Position 1 is the first character; 0 is the length byte, as on the real thing.
  uint8_t& operator[](int pos) { return bytes_[pos]; }
  uint8_t operator[](int pos) const { return bytes_[pos]; }

  // Shrinks or grows the string; new positions hold whatever was there.
  void SetLength(int n) { bytes_[0] = static_cast<uint8_t>(n < 0 ? 0 : (n > kMax ? kMax : n)); }

  Str255& operator+=(const Str255& tail);
  Str255& operator+=(uint8_t c);
  friend Str255 operator+(Str255 head, const Str255& tail) { return head += tail; }

  bool operator==(const Str255& other) const;
  bool operator!=(const Str255& other) const { return !(*this == other); }

  std::string ToStd() const { return std::string(reinterpret_cast<const char*>(bytes_ + 1), Length()); }
  const uint8_t* Data() const { return bytes_ + 1; }

 private:
  void Assign(std::string_view text);
  uint8_t bytes_[256]{};
};

// The usual 1-based string procedures.
Str255 Copy(const Str255& text, int index, int count);
void Delete(Str255& text, int index, int count);
void Insert(const Str255& source, Str255& text, int index);
int Pos(const Str255& sub, const Str255& text);  // 0 when absent
Str255 UpperCase(const Str255& text);            // a-z only; everything else unchanged
Str255 IntToStr(long value);
