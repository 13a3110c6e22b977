/*
 * Turns parsed TOML nodes into checked C++ values for a reader derived from this class. Keys and
 * ByteKeys walk a table and hand each value to a callback, which can call the typed methods in
 * turn. Those check the type before the range, and the scalar ones leave the output alone on
 * failure. A mistake lands in the shared error string and comes back as false, or null from Table;
 * callers must stop there, since a later failure overwrites the message.
 */
#include "devices/toml_reader.h"

#include <cmath>

#include "base/hex.h"
#include "base/quote.h"

namespace devices {

namespace {

// Shortens a bound for a message: std::to_string gives six decimals, so 600 goes from "600.000000"
// to "600." to "600". The point stops the loop before the zeros of the whole part.
std::string Trim(double v) {
  std::string text = std::to_string(v);
  while (text.size() > 1 && text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text;
}

// A table key of two hexadecimal digits (a PID, a service) as its byte; -1 if it is not one.
int HexPairKey(std::string_view key) {
  int hi = key.size() == 2 ? HexDigitAnyCase(key[0]) : -1, lo = key.size() == 2 ? HexDigitAnyCase(key[1]) : -1;
  return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

}  // namespace

bool TomlReader::Fail(const toml::node& at, const std::string& reason) {
  return FailAt(at.source().begin.line, reason);
}

bool TomlReader::FailAt(uint32_t line, const std::string& reason) {
  error = file_ + ":" + std::to_string(line) + ": " + reason;
  return false;
}

bool TomlReader::Keys(const toml::table& table, const std::string& where,
                      const std::map<std::string, KeyReader>& readers) {
  // Only keys that are present get here, so a missing key is no mistake and its target keeps the
  // value it had.
  for (const auto& [key, node] : table) {
    auto it = readers.find(std::string(key.str()));
    if (it == readers.end())
      return FailAt(key.source().begin.line, "unknown key " + Quoted(key.str()) + " in " + where);
    // The reader has already set the error, so nothing is added here.
    if (!it->second(node)) return false;
  }
  return true;
}

const toml::table* TomlReader::Table(const toml::node& n, const std::string& name) {
  const toml::table* t = n.as_table();
  if (!t) Fail(n, "'" + name + "' must be a table");
  return t;
}

bool TomlReader::Bool(const toml::node& n, const char* name, bool* out) {
  if (!n.is_boolean()) return Fail(n, std::string("'") + name + "' must be true or false");
  *out = n.as_boolean()->get();
  return true;
}

bool TomlReader::Int(const toml::node& n, const char* name, int64_t lo, int64_t hi, int64_t* out) {
  if (!n.is_integer()) return Fail(n, std::string("'") + name + "' must be an integer");
  int64_t v = n.as_integer()->get();
  if (v < lo || v > hi) {
    return Fail(n, std::string("'") + name + "' must be from " + std::to_string(lo) + " to " + std::to_string(hi));
  }
  *out = v;
  return true;
}

bool TomlReader::Number(const toml::node& n, const char* name, double lo, double hi, double* out) {
  double v = 0;
  if (n.is_integer()) {
    v = static_cast<double>(n.as_integer()->get());
  } else if (n.is_floating_point()) {
    v = n.as_floating_point()->get();
  } else {
    return Fail(n, std::string("'") + name + "' must be a number");
  }
  // Written as a negation so that nan, which TOML allows, is refused: every comparison with it is
  // false.
  if (!(v >= lo && v <= hi)) {
    return Fail(n, std::string("'") + name + "' must be from " + Trim(lo) + " to " + Trim(hi));
  }
  *out = v;
  return true;
}

bool TomlReader::Seconds(const toml::node& n, const char* name, pc::Time* out) {
  double seconds = 0;
  // The bound of 600 also keeps the product at 6e11 or less, well inside int64_t; 0.0015 becomes
  // 1500000 ns.
  if (!Number(n, name, 0, 600, &seconds)) return false;
  *out = pc::Nanoseconds(static_cast<int64_t>(std::llround(seconds * 1e9)));
  return true;
}

bool TomlReader::String(const toml::node& n, const char* name, std::string* out) {
  if (!n.is_string()) return Fail(n, std::string("'") + name + "' must be a string");
  *out = n.as_string()->get();
  return true;
}

bool TomlReader::Bytes(const toml::node& n, const std::string& name, size_t max, std::vector<uint8_t>* out) {
  out->clear();
  if (const toml::array* a = n.as_array()) {
    for (const toml::node& e : *a) {
      uint8_t byte = 0;
      if (!IntAs(e, name.c_str(), 0, 255, &byte)) return false;
      out->push_back(byte);
    }
  } else if (n.is_string()) {
    std::string digits;
    for (char c : n.as_string()->get()) {
      // The cast keeps bytes from 0x80 up out of the blanks where char is signed, so they are not
      // silently dropped. "41 0C" becomes "410C", then 0x41 and 0x0C.
      if (static_cast<unsigned char>(c) > ' ' && c != 0x7F) digits += c;  // blanks between the pairs
    }
    // An even count is what keeps digits[i + 1] in range below.
    if (digits.size() % 2) return Fail(n, "'" + name + "' must be pairs of hexadecimal digits");
    for (size_t i = 0; i < digits.size(); i += 2) {
      int hi = HexDigitAnyCase(digits[i]), lo = HexDigitAnyCase(digits[i + 1]);
      if (hi < 0 || lo < 0) return Fail(n, "'" + name + "' must be pairs of hexadecimal digits");
      out->push_back(static_cast<uint8_t>(hi * 16 + lo));
    }
  } else {
    return Fail(n, "'" + name + "' must be a list of bytes or a string of hexadecimal pairs");
  }
  if (out->empty() || out->size() > max) {
    return Fail(n, "'" + name + "' must have 1 to " + std::to_string(max) + " bytes");
  }
  return true;
}

bool TomlReader::ByteKeys(const toml::node& n, const char* table, const char* what, const ByteKeyReader& each) {
  const toml::table* t = Table(n, table);
  if (!t) return false;
  for (const auto& [key, value] : *t) {
    std::string k(key.str());
    uint32_t line = key.source().begin.line;
    int byte = HexPairKey(k);
    // TOML holds 0c and 0C as two keys, yet both give byte 12, so the callback can see a byte
    // twice.
    if (byte < 0) return FailAt(line, std::string(what) + " " + Quoted(k) + " must be two hexadecimal digits");
    if (!each(static_cast<uint8_t>(byte), k, line, value)) return false;
  }
  return true;
}

}  // namespace devices
