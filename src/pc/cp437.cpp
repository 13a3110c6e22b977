/*
 * Converts text between code page 437 bytes and Unicode through kCp437, indexed by byte value.
 * Cp437ToUtf8 encodes each byte's code point with AppendUtf8; for the way back, DecodeUtf8 yields
 * code points that Cp437FromUnicode can look up singly.
 */
#include "pc/cp437.h"

namespace pc {

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string Cp437ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() * 3);
  for (unsigned char byte : bytes) AppendUtf8(out, kCp437[byte]);
  return out;
}

bool Cp437FromUnicode(char32_t code_point, uint8_t* code) {
  for (int pass = 0; pass < 2; pass++) {
    // Codes from 0x20 up are tried first, so a code point found in both ranges gets the higher
    // one.
    for (int i = pass == 0 ? 0x20 : 0; i < (pass == 0 ? 256 : 0x20); i++) {
      if (kCp437[i] == code_point) {
        *code = static_cast<uint8_t>(i);
        return true;
      }
    }
  }
  return false;
}

bool DecodeUtf8(std::string_view text, std::u32string* out) {
  out->clear();
  for (size_t i = 0; i < text.size();) {
    auto byte = static_cast<unsigned char>(text[i]);
    int extra = byte < 0x80 ? 0 : (byte >> 5) == 6 ? 1 : (byte >> 4) == 14 ? 2 : (byte >> 3) == 30 ? 3 : -1;
    // Also refuses a sequence cut off by the end; `out` then keeps what was decoded before it.
    if (extra < 0 || i + extra >= text.size()) return false;
    // Keeps the lead byte's payload: E2 82 AC has extra 2, mask 0x0F, and gives 0x20AC.
    char32_t c = extra == 0 ? byte : byte & (0x3F >> extra);
    for (int k = 1; k <= extra; k++) {
      auto n = static_cast<unsigned char>(text[i + k]);
      if ((n & 0xC0) != 0x80) return false;
      c = (c << 6) | (n & 0x3F);
    }
    out->push_back(c);
    i += static_cast<size_t>(extra) + 1;
  }
  return true;
}

}  // namespace pc
