#include "devices/toml_guard.h"

#include <cctype>
#include <vector>

namespace devices {

size_t TomlDeeperThan(std::string_view text, size_t max) {
  struct Open {
    char kind;  // '[' an array, '{' an inline table
    size_t level;
  };
  std::vector<Open> open;
  size_t line = 1, header = 0, level = 0;
  bool in_key = true, key_part = false;
  const auto deeper = [&] { return ++level > max; };
  for (size_t i = 0; i < text.size(); i++) {
    const char c = text[i];
    if (c == '\n') {
      line++;
      if (open.empty()) {
        in_key = true;
        key_part = false;
        level = header;
      }
    } else if (c == '#') {
      while (i + 1 < text.size() && text[i + 1] != '\n') i++;
    } else if (c == '"' || c == '\'') {
      if (in_key && !key_part) {
        key_part = true;
        if (deeper()) return line;
      }
      const bool triple = text.substr(i, 3) == std::string_view(std::string(3, c));
      i += triple ? 3 : 1;
      for (; i < text.size(); i++) {
        if (text[i] == '\n' && !triple) {
          i--;  // a string cut short by the line's end: the parser stops there
          break;
        }
        if (text[i] == '\n') line++;
        if (c == '"' && text[i] == '\\') {
          if (i + 1 < text.size() && text[i + 1] == '\n') line++;
          i++;
        } else if (text[i] == c && (!triple || text.substr(i, 3) == std::string_view(std::string(3, c)))) {
          if (triple) i += 2;
          break;
        }
      }
    } else if (in_key && open.empty() && !key_part && level == header && c == '[') {
      // A table header: its parts are the level of the keys below it.
      size_t parts = 1;
      for (i++; i < text.size() && text[i] != '\n' && text[i] != ']'; i++) {
        if (text[i] == '.' && ++parts > max) return line;
      }
      if (parts > max) return line;
      header = level = parts;
      key_part = true;  // until the end of the line
    } else if (in_key) {
      if (c == '=') {
        in_key = false;
      } else if (c == '.') {
        key_part = false;
      } else if (c == '}' && !open.empty()) {
        level = open.back().level;
        open.pop_back();
        in_key = false;
      } else if (!key_part && c != ' ' && c != '\t' && c != '\r' && c != ',') {
        key_part = true;
        if (deeper()) return line;
      }
    } else if (c == '[' || c == '{') {
      open.push_back({c, level});
      if (deeper()) return line;
      in_key = c == '{';
      key_part = false;
    } else if ((c == ']' || c == '}') && !open.empty()) {
      level = open.back().level;
      open.pop_back();
    } else if (c == ',' && !open.empty()) {
      level = open.back().level + 1;
      in_key = open.back().kind == '{';
      key_part = false;
    }
  }
  return 0;
}

size_t TomlUnsafeLine(std::string_view text, size_t max_nesting, std::string* reason) {
  // Some non-ASCII characters (Latin letters among them) take the parser into undefined
  // behaviour; a scenario needs none.
  size_t line = 1;
  for (char c : text) {
    if (c == '\n') line++;
    if (static_cast<unsigned char>(c) >= 0x80) {
      *reason = "only ASCII characters are allowed";
      return line;
    }
  }
  // It recurses once per level of nesting, so a deep enough file overflows the stack.
  if (size_t deep = TomlDeeperThan(text, max_nesting)) {
    *reason = "nested more than " + std::to_string(max_nesting) + " levels deep";
    return deep;
  }
  // Nor does it cope with a table header without a name ("[[[", "[[]"), which it
  // asserts can never be.
  line = 1;
  for (size_t start = 0; start < text.size(); line++) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view l = text.substr(start, end - start);
    start = end + 1;
    size_t i = l.find_first_not_of(" \t");
    if (i == std::string_view::npos || l[i] != '[') continue;
    i = l.find_first_not_of(" \t", i + (l.substr(i, 2) == "[[" ? 2 : 1));
    char c = i == std::string_view::npos ? '\0' : l[i];
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '"' || c == '\'')) {
      *reason = "a table header needs a name";
      return line;
    }
  }
  return 0;
}

}  // namespace devices
