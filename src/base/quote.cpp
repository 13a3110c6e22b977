#include "base/quote.h"

#include <cstdint>

#include "base/hex.h"

namespace {

// The length of the well-formed UTF-8 sequence at `s` of a code point from U+00A0
// up (no C1 control, no overlong form, no surrogate), or 0.
size_t Utf8Printable(std::string_view text) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  size_t n = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
  if (n == 0 || lead > 0xF4 || text.size() < n) return 0;
  uint32_t cp = lead & (0x7F >> n);
  for (size_t i = 1; i < n; i++) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (byte(i) & 0x3F);
  }
  static constexpr uint32_t kLeast[] = {0, 0, 0xA0, 0x800, 0x10000};
  if (cp < kLeast[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
  return n;
}

bool Plain(unsigned char c) { return c > ' ' && c < 0x7F && c != '\'' && c != '"' && c != '\\'; }

// `value` escaped onto `out`; `quote` (and the backslash) behind a backslash unless it
// is 0. True when all of it fitted.
bool AppendEscaped(std::string& out, std::string_view value, char quote) {
  size_t i = 0;
  while (i < value.size() && i < kQuotedMax) {
    const unsigned char c = static_cast<unsigned char>(value[i]);
    if (c >= ' ' && c < 0x7F) {
      if (quote && (c == '\\' || c == quote)) out += '\\';
      out += static_cast<char>(c);
      i++;
    } else if (size_t n = c >= 0x80 ? Utf8Printable(value.substr(i)) : 0; n && i + n <= kQuotedMax) {
      out.append(value.substr(i, n));
      i += n;
    } else if (n) {
      break;  // a character that does not fit whole is cut with the rest
    } else {
      out += "\\x";
      out += HexDigitOf(c >> 4);
      out += HexDigitOf(c);
      i++;
    }
  }
  return i == value.size();
}

}  // namespace

std::string Quoted(std::string_view value, char quote) {
  std::string out(1, quote);
  bool whole = AppendEscaped(out, value, quote);
  out += quote;
  if (!whole) out += "...";
  return out;
}

std::string Escaped(std::string_view text) {
  std::string out;
  if (!AppendEscaped(out, text, 0)) out += "...";
  return out;
}

std::string QuotedIfNeeded(std::string_view value) {
  if (value.empty() || value.size() > kQuotedMax) return Quoted(value);
  for (size_t i = 0; i < value.size();) {
    const unsigned char c = static_cast<unsigned char>(value[i]);
    if (Plain(c)) {
      i++;
    } else if (size_t n = c >= 0x80 ? Utf8Printable(value.substr(i)) : 0) {
      i += n;
    } else {
      return Quoted(value);
    }
  }
  return std::string(value);
}
