// The values of a TOML file read one by one, each mistake said once with its line:
// what every table of a scenario file is read with. A reader of a file's own tables
// derives from it.
#pragma once

// The parser's internal assertions abort on some malformed files that its release
// builds simply refuse (known upstream bugs of this version); a scenario file is the
// user's own text, so every build refuses them the same way.
#define TOML_ASSERT(expr) static_cast<void>(0)
#include <toml++/toml.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "pc/time.h"

namespace devices {

class TomlReader {
 public:
  // `file` as it is named in a mistake.
  explicit TomlReader(const std::string& file) : file_(file) {}

  std::string error;  // "file:line: reason", once a read has failed

 protected:
  using KeyReader = std::function<bool(const toml::node&)>;
  using ByteKeyReader = std::function<bool(uint8_t byte, const std::string& key, uint32_t line, const toml::node&)>;

  // Each says what is wrong in `error` and returns false.
  bool Fail(const toml::node& at, const std::string& reason);
  bool FailAt(uint32_t line, const std::string& reason);
  // Every key of `table` must be one of `readers`; each reads its value.
  bool Keys(const toml::table& table, const std::string& where, const std::map<std::string, KeyReader>& readers);
  const toml::table* Table(const toml::node& n, const std::string& name);
  bool Bool(const toml::node& n, const char* name, bool* out);
  bool Int(const toml::node& n, const char* name, int64_t lo, int64_t hi, int64_t* out);
  bool Number(const toml::node& n, const char* name, double lo, double hi, double* out);
  bool Seconds(const toml::node& n, const char* name, pc::Time* out);
  bool String(const toml::node& n, const char* name, std::string* out);
  // Data bytes: a list of integers or a string of hexadecimal pairs.
  bool Bytes(const toml::node& n, const std::string& name, size_t max, std::vector<uint8_t>* out);
  // A table keyed by two hexadecimal digits (PIDs, services); `each` reads an entry.
  bool ByteKeys(const toml::node& n, const char* table, const char* what, const ByteKeyReader& each);
  template <typename T>
  bool IntAs(const toml::node& n, const char* name, int64_t lo, int64_t hi, T* out) {
    int64_t v = 0;
    if (!Int(n, name, lo, hi, &v)) return false;
    *out = static_cast<T>(v);
    return true;
  }

 private:
  const std::string& file_;
};

}  // namespace devices
