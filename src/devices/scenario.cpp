#include "devices/scenario.h"

// The parser's internal assertions abort on some malformed files that its release
// builds simply refuse (known upstream bugs of this version); a scenario file is the
// user's own text, so every build refuses them the same way.
#define TOML_ASSERT(expr) static_cast<void>(0)
#include <toml++/toml.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "base/hex.h"
#include "base/quote.h"

namespace devices {

namespace {

constexpr const char* kProtocolNames[kProtocolCount] = {
    "AUTO",
    "SAE J1850 PWM",
    "SAE J1850 VPW",
    "ISO 9141-2",
    "ISO 14230-4 (KWP 5BAUD)",
    "ISO 14230-4 (KWP FAST)",
    "ISO 15765-4 (CAN 11/500)",
    "ISO 15765-4 (CAN 29/500)",
    "ISO 15765-4 (CAN 11/250)",
    "ISO 15765-4 (CAN 29/250)",
};

// Short names a scenario may use besides the chip's own and the numbers.
constexpr const char* kProtocolShortNames[kProtocolCount] = {
    "auto",     "J1850 PWM",  "J1850 VPW",  "ISO 9141",   "KWP 5BAUD",
    "KWP FAST", "CAN 11/500", "CAN 29/500", "CAN 11/250", "CAN 29/250",
};

struct FaultName {
  const char* name;
  FaultKind kind;
};
constexpr FaultName kFaultNames[] = {
    {"no_answer", FaultKind::kNoAnswer},
    {"cut", FaultKind::kCut},
    {"empty", FaultKind::kEmpty},
    {"no_data", FaultKind::kNoData},
    {"bus_busy", FaultKind::kBusBusy},
    {"bus_error", FaultKind::kBusError},
    {"data_error", FaultKind::kDataError},
    {"crc_error", FaultKind::kCrcError},
    {"unknown", FaultKind::kUnknown},
    {"garbage", FaultKind::kGarbage},
    {"long", FaultKind::kLong},
    {"reply", FaultKind::kReply},
    {"delay", FaultKind::kDelay},
};

// A table key of two hexadecimal digits (a PID, a service) as its byte; -1 if it is not one.
int HexPairKey(std::string_view key) {
  int hi = key.size() == 2 ? HexDigitAnyCase(key[0]) : -1, lo = key.size() == 2 ? HexDigitAnyCase(key[1]) : -1;
  return hi < 0 || lo < 0 ? -1 : hi * 16 + lo;
}

bool SameWords(std::string_view one, std::string_view other) {
  if (one.size() != other.size()) return false;
  for (size_t i = 0; i < one.size(); i++) {
    if (std::toupper(static_cast<unsigned char>(one[i])) != std::toupper(static_cast<unsigned char>(other[i])))
      return false;
  }
  return true;
}

// The line (from 1) where tables, keys, arrays and inline tables first nest more than
// `max` levels, each part of a dotted key or table header a level; 0 if they never do.
// It reads only as much TOML as that takes: strings and comments are skipped, the rest
// is left to the parser.
size_t DeeperThan(std::string_view text, size_t max) {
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

// Reads one scenario file into a Scenario, stopping at the first mistake.
class Reader {
 public:
  Reader(const std::string& file, Scenario* out) : file_(file), out_(out) {}

  bool Read(const toml::table& root) {
    return Keys(root, "the file",
                {{"chip", [&](const toml::node& n) { return Chip(n); }},
                 {"car", [&](const toml::node& n) { return CarTable(n); }},
                 {"fault", [&](const toml::node& n) { return Faults(n); }}});
  }

  std::string error;

 private:
  using KeyReader = std::function<bool(const toml::node&)>;

  bool Fail(const toml::node& at, const std::string& reason) { return FailAt(at.source().begin.line, reason); }
  bool FailAt(uint32_t line, const std::string& reason) {
    error = file_ + ":" + std::to_string(line) + ": " + reason;
    return false;
  }

  // Every key of `table` must be one of `readers`; each reads its value.
  bool Keys(const toml::table& table, const std::string& where, const std::map<std::string, KeyReader>& readers) {
    for (const auto& [key, node] : table) {
      auto it = readers.find(std::string(key.str()));
      if (it == readers.end())
        return FailAt(key.source().begin.line, "unknown key " + Quoted(key.str()) + " in " + where);
      if (!it->second(node)) return false;
    }
    return true;
  }

  const toml::table* Table(const toml::node& n, const std::string& name) {
    const toml::table* t = n.as_table();
    if (!t) Fail(n, "'" + name + "' must be a table");
    return t;
  }

  bool Bool(const toml::node& n, const char* name, bool* out) {
    if (!n.is_boolean()) return Fail(n, std::string("'") + name + "' must be true or false");
    *out = n.as_boolean()->get();
    return true;
  }

  bool Int(const toml::node& n, const char* name, int64_t lo, int64_t hi, int64_t* out) {
    if (!n.is_integer()) return Fail(n, std::string("'") + name + "' must be an integer");
    int64_t v = n.as_integer()->get();
    if (v < lo || v > hi) {
      return Fail(n, std::string("'") + name + "' must be from " + std::to_string(lo) + " to " + std::to_string(hi));
    }
    *out = v;
    return true;
  }

  template <typename T>
  bool IntAs(const toml::node& n, const char* name, int64_t lo, int64_t hi, T* out) {
    int64_t v = 0;
    if (!Int(n, name, lo, hi, &v)) return false;
    *out = static_cast<T>(v);
    return true;
  }

  bool Number(const toml::node& n, const char* name, double lo, double hi, double* out) {
    double v = 0;
    if (n.is_integer()) {
      v = static_cast<double>(n.as_integer()->get());
    } else if (n.is_floating_point()) {
      v = n.as_floating_point()->get();
    } else {
      return Fail(n, std::string("'") + name + "' must be a number");
    }
    if (!(v >= lo && v <= hi)) {
      return Fail(n, std::string("'") + name + "' must be from " + Trim(lo) + " to " + Trim(hi));
    }
    *out = v;
    return true;
  }

  static std::string Trim(double v) {
    std::string text = std::to_string(v);
    while (text.size() > 1 && text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text;
  }

  bool Seconds(const toml::node& n, const char* name, pc::Time* out) {
    double seconds = 0;
    if (!Number(n, name, 0, 600, &seconds)) return false;
    *out = pc::Nanoseconds(static_cast<int64_t>(std::llround(seconds * 1e9)));
    return true;
  }

  bool String(const toml::node& n, const char* name, std::string* out) {
    if (!n.is_string()) return Fail(n, std::string("'") + name + "' must be a string");
    *out = n.as_string()->get();
    return true;
  }

  bool ProtocolValue(const toml::node& n, bool allow_auto, Protocol* out) {
    int first = allow_auto ? 0 : 1;
    if (n.is_integer()) {
      int64_t v = n.as_integer()->get();
      if (v < first || v >= kProtocolCount) return Fail(n, "unknown protocol " + std::to_string(v));
      *out = static_cast<Protocol>(v);
      return true;
    }
    if (!n.is_string()) return Fail(n, "'protocol' must be a number or a name");
    std::string protocol_name = n.as_string()->get();
    for (int i = first; i < kProtocolCount; i++) {
      if (SameWords(protocol_name, kProtocolNames[i]) || SameWords(protocol_name, kProtocolShortNames[i])) {
        *out = static_cast<Protocol>(i);
        return true;
      }
    }
    return Fail(n, "unknown protocol " + Quoted(protocol_name));
  }

  bool EchoOffValue(const toml::node& n, EchoOff* out) {
    static constexpr std::pair<const char*, EchoOff> kNames[] = {
        {"obeyed", EchoOff::kObeyed}, {"ignored", EchoOff::kIgnored}, {"refused", EchoOff::kRefused}};
    std::string value;
    if (!String(n, "ate0", &value)) return false;
    for (const auto& [name, kind] : kNames) {
      if (value == name) {
        *out = kind;
        return true;
      }
    }
    return Fail(n, "'ate0' must be \"obeyed\", \"ignored\" or \"refused\"");
  }

  // One line of text: a line end or a prompt in it would end the reset text early.
  bool Banner(const toml::node& n, std::string* out) {
    std::string line;
    if (!String(n, "banner", &line)) return false;
    for (char c : line) {
      if (static_cast<unsigned char>(c) < ' ' || c == 0x7F || c == '>') {
        return Fail(n, "'banner' must be one line of text without '>'");
      }
    }
    *out = line;
    return true;
  }

  bool Chip(const toml::node& n) {
    const toml::table* t = Table(n, "chip");
    if (!t) return false;
    ChipSettings& c = out_->chip;
    return Keys(*t, "[chip]",
                {{"identity", [&](const toml::node& v) { return String(v, "identity", &c.identity); }},
                 {"description", [&](const toml::node& v) { return String(v, "description", &c.description); }},
                 {"baud", [&](const toml::node& v) { return IntAs(v, "baud", 110, 115200, &c.baud); }},
                 {"linefeeds", [&](const toml::node& v) { return Bool(v, "linefeeds", &c.linefeeds); }},
                 {"headers", [&](const toml::node& v) { return Bool(v, "headers", &c.headers); }},
                 {"lowercase", [&](const toml::node& v) { return Bool(v, "lowercase", &c.lowercase); }},
                 {"ate0", [&](const toml::node& v) { return EchoOffValue(v, &c.ate0); }},
                 {"banner", [&](const toml::node& v) { return Banner(v, &c.banner); }},
                 {"protocol", [&](const toml::node& v) { return ProtocolValue(v, true, &c.protocol); }},
                 {"reset_time", [&](const toml::node& v) { return Seconds(v, "reset_time", &c.reset_time); }},
                 {"command_time", [&](const toml::node& v) { return Seconds(v, "command_time", &c.command_time); }},
                 {"answer_time", [&](const toml::node& v) { return Seconds(v, "answer_time", &c.answer_time); }},
                 {"bus_init_time", [&](const toml::node& v) { return Seconds(v, "bus_init_time", &c.bus_init_time); }},
                 {"search_time", [&](const toml::node& v) { return Seconds(v, "search_time", &c.search_time); }},
                 {"search_fail_time",
                  [&](const toml::node& v) { return Seconds(v, "search_fail_time", &c.search_fail_time); }}});
  }

  bool CarTable(const toml::node& n) {
    const toml::table* t = Table(n, "car");
    if (!t) return false;
    Car& car = out_->car;
    return Keys(*t, "[car]",
                {{"ignition", [&](const toml::node& v) { return Bool(v, "ignition", &car.ignition); }},
                 {"protocol", [&](const toml::node& v) { return ProtocolValue(v, false, &car.protocol); }},
                 {"voltage", [&](const toml::node& v) { return Number(v, "voltage", 0, 30, &car.voltage); }},
                 {"unit", [&](const toml::node& v) { return Units(v); }}});
  }

  bool Codes(const toml::node& n, const char* name, std::vector<uint16_t>* out) {
    const toml::array* a = n.as_array();
    if (!a) return Fail(n, std::string("'") + name + "' must be a list of codes such as \"P0301\"");
    out->clear();
    for (const toml::node& e : *a) {
      uint16_t code = 0;
      if (!e.is_string() || !ParseTroubleCode(e.as_string()->get(), &code)) {
        return Fail(
            e, "not a trouble code: " + (e.is_string() ? Quoted(e.as_string()->get()) : std::string("not a string")));
      }
      if (code == 0) return Fail(e, "P0000 is the filler of service 03, not a code");
      out->push_back(code);
    }
    return true;
  }

  // Data bytes: a list of integers or a string of hexadecimal pairs.
  bool Bytes(const toml::node& n, const std::string& name, size_t max, std::vector<uint8_t>* out) {
    out->clear();
    if (const toml::array* a = n.as_array()) {
      for (const toml::node& e : *a) {
        uint8_t byte = 0;
        if (!IntAs(e, name.c_str(), 0, 255, &byte)) return false;
        out->push_back(byte);
      }
    } else if (n.is_string()) {
      std::string digits = NormalizeCommand(n.as_string()->get());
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

  // A table keyed by two hexadecimal digits (PIDs, services); `each` reads an entry.
  using ByteKeyReader = std::function<bool(uint8_t byte, const std::string& key, uint32_t line, const toml::node&)>;
  bool ByteKeys(const toml::node& n, const char* table, const char* what, const ByteKeyReader& each) {
    const toml::table* t = Table(n, table);
    if (!t) return false;
    for (const auto& [key, value] : *t) {
      std::string k(key.str());
      uint32_t line = key.source().begin.line;
      int byte = HexPairKey(k);
      if (byte < 0) return FailAt(line, std::string(what) + " " + Quoted(k) + " must be two hexadecimal digits");
      if (!each(static_cast<uint8_t>(byte), k, line, value)) return false;
    }
    return true;
  }

  bool Pids(const toml::node& n, ControlUnit* u) {
    return ByteKeys(n, "pids", "PID", [&](uint8_t pid, const std::string& k, uint32_t line, const toml::node& value) {
      // PID 01 comes from the codes and the lamp; the "supported" PIDs from the table itself.
      if (pid == 0x01 || pid % 0x20 == 0)
        return FailAt(line, "PID " + k + " is answered from the unit's codes and PIDs");
      std::vector<uint8_t> data;
      if (!Bytes(value, "PID " + k, 4, &data)) return false;
      u->pids[pid] = data;
      return true;
    });
  }

  // The services a unit refuses, each to the response code of its negative answer.
  bool Negative(const toml::node& n, ControlUnit* u) {
    return ByteKeys(n, "negative", "service",
                    [&](uint8_t service, const std::string& k, uint32_t, const toml::node& value) {
                      return IntAs(value, ("response code of service " + k).c_str(), 0, 255, &u->negative[service]);
                    });
  }

  bool Readiness(const toml::node& v, const char* name, std::array<uint8_t, 3>* out) {
    std::vector<uint8_t> bytes;
    if (!Bytes(v, name, 3, &bytes)) return false;
    if (bytes.size() != 3) return Fail(v, std::string("'") + name + "' must have 3 bytes (B, C and D of PID 01)");
    *out = {bytes[0], bytes[1], bytes[2]};
    return true;
  }

  bool Vin(const toml::node& v, ControlUnit* u) {
    if (!String(v, "vin", &u->vin)) return false;
    bool printable = std::all_of(u->vin.begin(), u->vin.end(), [](char c) { return c > ' ' && c < 0x7F; });
    if (u->vin.size() != 17 || !printable) return Fail(v, "'vin' must be 17 characters without blanks");
    return true;
  }

  // The values of a freeze frame by PID; PID 02 is the code that stored it.
  bool FreezePids(const toml::node& n, ControlUnit* u) {
    return ByteKeys(n, "freeze.pids", "PID",
                    [&](uint8_t pid, const std::string& k, uint32_t line, const toml::node& value) {
                      if (pid == 0x02 || pid % 0x20 == 0)
                        return FailAt(line, "PID " + k + " is answered from the freeze frame's code");
                      std::vector<uint8_t> data;
                      if (!Bytes(value, "PID " + k, 4, &data)) return false;
                      u->freeze[pid] = data;
                      return true;
                    });
  }

  // The freeze frame: the code that stored it and the values, by PID.
  bool Freeze(const toml::node& n, ControlUnit* u) {
    const toml::table* t = Table(n, "freeze");
    if (!t) return false;
    bool ok = Keys(*t, "freeze",
                   {{"code",
                     [&](const toml::node& v) {
                       std::string text;
                       if (!String(v, "code", &text)) return false;
                       if (!ParseTroubleCode(text, &u->freeze_code) || u->freeze_code == 0)
                         return Fail(v, "not a trouble code: " + Quoted(text));
                       return true;
                     }},
                    {"pids", [&](const toml::node& v) { return FreezePids(v, u); }}});
    if (ok && u->freeze_code == 0) return Fail(n, "a freeze frame needs the 'code' that stored it");
    return ok;
  }

  // Printable characters, at most `max` of them.
  bool Text(const toml::node& n, const char* name, size_t max, std::string* out) {
    if (!String(n, name, out)) return false;
    bool printable = std::all_of(out->begin(), out->end(), [](char c) { return c >= ' ' && c < 0x7F; });
    if (out->empty() || out->size() > max || !printable)
      return Fail(n, std::string("'") + name + "' must be 1 to " + std::to_string(max) + " printable characters");
    return true;
  }

  bool CalibrationIds(const toml::node& n, ControlUnit* u) {
    const toml::array* a = n.as_array();
    if (!a || a->empty() || a->size() > 4) return Fail(n, "'calibration_ids' must be a list of 1 to 4 strings");
    for (const toml::node& e : *a) {
      std::string id;
      if (!Text(e, "calibration_ids", 16, &id)) return false;
      u->calibration_ids.push_back(id);
    }
    return true;
  }

  // Each verification number as eight hexadecimal digits.
  bool Cvns(const toml::node& n, ControlUnit* u) {
    const toml::array* a = n.as_array();
    if (!a || a->empty() || a->size() > 4) return Fail(n, "'cvns' must be a list of 1 to 4 strings");
    for (const toml::node& e : *a) {
      std::vector<uint8_t> bytes;
      if (!Bytes(e, "cvns", 4, &bytes)) return false;
      if (bytes.size() != 4) return Fail(e, "a CVN is 4 bytes, eight hexadecimal digits");
      u->cvns.push_back(static_cast<uint32_t>(bytes[0]) << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3]);
    }
    return true;
  }

  // The general denominator, the ignition cycles, then completions and conditions by monitor.
  bool InUse(const toml::node& n, ControlUnit* u) {
    const toml::array* a = n.as_array();
    if (!a || a->size() < 2 || a->size() > 20 || a->size() % 2)
      return Fail(n, "'in_use' must be a list of 2 to 20 counters, an even number");
    for (const toml::node& e : *a) {
      uint16_t counter = 0;
      if (!IntAs(e, "in_use", 0, 65535, &counter)) return false;
      u->in_use.push_back(counter);
    }
    return true;
  }

  // A value or limit: 0 to 65535, or from -32768 for a signed unit, as its two bytes.
  bool Word(const toml::node& v, const char* name, uint16_t* out) {
    int64_t word = 0;
    if (!Int(v, name, -32768, 65535, &word)) return false;
    *out = static_cast<uint16_t>(word & 0xFFFF);
    return true;
  }

  bool Tests(const toml::node& n, ControlUnit* u) {
    const toml::array* a = n.as_array();
    if (!a) return Fail(n, "'test' must be a list of tables: [[car.unit.test]]");
    for (const toml::node& e : *a) {
      const toml::table* t = Table(e, "car.unit.test");
      if (!t) return false;
      MonitorTest test;
      bool ok = Keys(*t, "[[car.unit.test]]",
                     {{"monitor", [&](const toml::node& v) { return IntAs(v, "monitor", 1, 255, &test.mid); }},
                      {"test", [&](const toml::node& v) { return IntAs(v, "test", 1, 255, &test.tid); }},
                      {"unit", [&](const toml::node& v) { return IntAs(v, "unit", 1, 255, &test.scaling); }},
                      {"value", [&](const toml::node& v) { return Word(v, "value", &test.value); }},
                      {"min", [&](const toml::node& v) { return Word(v, "min", &test.min); }},
                      {"max", [&](const toml::node& v) { return Word(v, "max", &test.max); }}});
      if (!ok) return false;
      if (test.mid % 0x20 == 0) return Fail(e, "monitor IDs 00, 20, 40... say which others a unit has");
      u->tests.push_back(test);
    }
    return true;
  }

  bool Units(const toml::node& n) {
    const toml::array* a = n.as_array();
    if (!a) return Fail(n, "'unit' must be a list of tables: [[car.unit]]");
    std::vector<ControlUnit>& units = out_->car.units;
    units.clear();
    for (const toml::node& e : *a) {
      const toml::table* t = Table(e, "car.unit");
      if (!t) return false;
      ControlUnit u;
      u.address = static_cast<uint8_t>(0x10 + 8 * units.size());
      u.name = "unit " + std::to_string(units.size() + 1);
      u.readiness = {0, 0, 0};
      bool ok = Keys(*t, "[[car.unit]]",
                     {{"name", [&](const toml::node& v) { return String(v, "name", &u.name); }},
                      {"address", [&](const toml::node& v) { return IntAs(v, "address", 0, 255, &u.address); }},
                      {"lamp", [&](const toml::node& v) { return Bool(v, "lamp", &u.lamp); }},
                      {"codes", [&](const toml::node& v) { return Codes(v, "codes", &u.codes); }},
                      {"pending", [&](const toml::node& v) { return Codes(v, "pending", &u.pending); }},
                      {"readiness", [&](const toml::node& v) { return Readiness(v, "readiness", &u.readiness); }},
                      {"readiness_after_clear",
                       [&](const toml::node& v) {
                         u.has_readiness_after_clear = true;
                         return Readiness(v, "readiness_after_clear", &u.readiness_after_clear);
                       }},
                      {"permanent",
                       [&](const toml::node& v) {
                         u.has_permanent = true;
                         return Codes(v, "permanent", &u.permanent);
                       }},
                      {"vin", [&](const toml::node& v) { return Vin(v, &u); }},
                      {"freeze",
                       [&](const toml::node& v) {
                         u.freeze_pid = true;
                         return Freeze(v, &u);
                       }},
                      {"pids", [&](const toml::node& v) { return Pids(v, &u); }},
                      {"negative", [&](const toml::node& v) { return Negative(v, &u); }},
                      {"calibration_ids", [&](const toml::node& v) { return CalibrationIds(v, &u); }},
                      {"cvns", [&](const toml::node& v) { return Cvns(v, &u); }},
                      {"ecu_name", [&](const toml::node& v) { return Text(v, "ecu_name", 20, &u.ecu_name); }},
                      {"in_use", [&](const toml::node& v) { return InUse(v, &u); }},
                      {"test", [&](const toml::node& v) { return Tests(v, &u); }}});
      if (!ok) return false;
      for (const ControlUnit& other : units) {
        if (other.address == u.address) return Fail(e, "two units at address " + std::to_string(u.address));
      }
      units.push_back(std::move(u));
    }
    if (units.size() > 8) return Fail(n, "at most 8 control units");
    return true;
  }

  bool Faults(const toml::node& n) {
    const toml::array* a = n.as_array();
    if (!a) return Fail(n, "'fault' must be a list of tables: [[fault]]");
    for (const toml::node& e : *a) {
      const toml::table* t = Table(e, "fault");
      if (!t) return false;
      Fault f;
      f.line = static_cast<int>(e.source().begin.line);
      bool have_kind = false, have_request = false;
      bool ok = Keys(*t, "[[fault]]",
                     {{"request",
                       [&](const toml::node& v) {
                         std::string request;
                         if (!String(v, "request", &request)) return false;
                         f.request = request == "*" ? request : NormalizeCommand(request);
                         if (f.request.empty()) return Fail(v, "'request' is empty");
                         have_request = true;
                         return true;
                       }},
                      {"kind",
                       [&](const toml::node& v) {
                         std::string kind;
                         if (!String(v, "kind", &kind)) return false;
                         for (const FaultName& fn : kFaultNames) {
                           if (kind == fn.name) {
                             f.kind = fn.kind;
                             have_kind = true;
                             return true;
                           }
                         }
                         return Fail(v, "unknown fault " + Quoted(kind));
                       }},
                      {"nth", [&](const toml::node& v) { return IntAs(v, "nth", 1, 1000000, &f.nth); }},
                      {"delay", [&](const toml::node& v) { return Seconds(v, "delay", &f.delay); }},
                      {"text", [&](const toml::node& v) { return String(v, "text", &f.text); }},
                      {"count", [&](const toml::node& v) { return IntAs(v, "count", 0, 4096, &f.count); }},
                      {"keep", [&](const toml::node& v) { return IntAs(v, "keep", 0, 4096, &f.keep); }},
                      {"seed", [&](const toml::node& v) { return IntAs(v, "seed", 0, 0xFFFFFFFF, &f.seed); }},
                      {"prompt", [&](const toml::node& v) { return Bool(v, "prompt", &f.prompt); }},
                      {"length", [&](const toml::node& v) { return IntAs(v, "length", 1, 4096, &f.length); }}});
      if (!ok) return false;
      if (!have_request) return Fail(e, "a fault needs 'request' (the command it hits, or \"*\")");
      if (!have_kind) return Fail(e, "a fault needs 'kind'");
      if (f.kind == FaultKind::kReply && !t->contains("text")) return Fail(e, "a 'reply' fault needs 'text'");
      out_->faults.push_back(std::move(f));
    }
    return true;
  }

  const std::string& file_;
  Scenario* out_;
};

}  // namespace

const char* ProtocolName(Protocol p) {
  int i = static_cast<int>(p);
  return i < kProtocolCount ? kProtocolNames[i] : "?";
}

bool IsInitProtocol(Protocol p) {
  return p == Protocol::kIso9141 || p == Protocol::kKwp5Baud || p == Protocol::kKwpFast;
}

bool IsCanProtocol(Protocol p) { return static_cast<int>(p) >= static_cast<int>(Protocol::kCan11x500); }

std::string NormalizeCommand(std::string_view command) {
  std::string normal;
  for (char c : command) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u <= ' ' || u == 0x7F) continue;
    normal += static_cast<char>(std::toupper(u));
  }
  return normal;
}

bool ParseTroubleCode(std::string_view text, uint16_t* code) {
  static constexpr char kLetters[] = "PCBU";
  if (text.size() == 4) {
    uint16_t v = 0;
    for (char c : text) {
      int d = HexDigitAnyCase(c);
      if (d < 0) return false;
      v = static_cast<uint16_t>(v * 16 + d);
    }
    *code = v;
    return true;
  }
  if (text.size() != 5) return false;
  int letter = -1;
  for (int i = 0; i < 4; i++) {
    if (std::toupper(static_cast<unsigned char>(text[0])) == kLetters[i]) letter = i;
  }
  if (letter < 0 || text[1] < '0' || text[1] > '3') return false;
  uint16_t v = static_cast<uint16_t>((letter << 2) | (text[1] - '0'));
  for (size_t i = 2; i < 5; i++) {
    int d = HexDigitAnyCase(text[i]);
    if (d < 0) return false;
    v = static_cast<uint16_t>(v * 16 + d);
  }
  *code = v;
  return true;
}

bool ParseScenario(std::string_view text, const std::string& file_name, Scenario* out, std::string* error) {
  const std::string file = QuotedIfNeeded(file_name);
  const auto refuse = [&](size_t line, const std::string& reason) {
    *error = file + ":" + std::to_string(line) + ": " + reason;
    return false;
  };
  if (text.size() > kMaxScenarioBytes) {
    *error = file + ": larger than " + std::to_string(kMaxScenarioBytes) + " bytes, more than a scenario needs";
    return false;
  }
  // The TOML parser of this Debian release reaches undefined behaviour on some non-ASCII
  // characters (Latin letters among them); a scenario needs none, so they are refused
  // before it sees them.
  int line = 1;
  for (char c : text) {
    if (c == '\n') line++;
    if (static_cast<unsigned char>(c) >= 0x80) return refuse(line, "only ASCII characters are allowed");
  }
  // It recurses once per level of nesting, so a deep enough file overflows the stack.
  if (size_t deep = DeeperThan(text, kMaxScenarioNesting)) {
    return refuse(deep, "nested more than " + std::to_string(kMaxScenarioNesting) + " levels deep");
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
      return refuse(line, "a table header needs a name");
    }
  }
  toml::parse_result parsed = toml::parse(text, file_name);
  if (!parsed) {
    const toml::parse_error& e = parsed.error();
    return refuse(e.source().begin.line, Escaped(e.description()));
  }
  Scenario scenario = DemoScenario();
  Reader reader(file, &scenario);
  if (!reader.Read(parsed.table())) {
    *error = reader.error;
    return false;
  }
  *out = std::move(scenario);
  return true;
}

Scenario DemoScenario() {
  Scenario scenario;
  ControlUnit engine;
  engine.name = "engine";
  engine.address = 0x10;
  engine.lamp = true;
  engine.codes = {0x0301, 0x0171, 0x0420, 0x0133};
  engine.pids = {{0x05, {0x7B}}, {0x0C, {0x0B, 0xB8}}, {0x0D, {0x00}}};
  // P0420 stays past a clear until the catalyst monitor passes; P0301 stored the freeze
  // frame: light load, engine warming up, 800 rpm at 30 km/h.
  engine.has_permanent = true;
  engine.permanent = {0x0420};
  engine.freeze_code = 0x0301;
  engine.freeze = {{0x04, {0x4D}}, {0x05, {0x5A}},       {0x06, {0x84}},
                   {0x07, {0x7A}}, {0x0C, {0x0C, 0x80}}, {0x0D, {0x1E}}};
  // A purge-flow fault seen once, not yet confirmed: the lamp waits for a second drive.
  engine.pending = {0x0441};
  // Invented, with a true check digit; no car has it.
  engine.vin = "5ZVDM23E3RA000323";
  ControlUnit gearbox;
  gearbox.name = "transmission";
  gearbox.address = 0x18;
  gearbox.codes = {0x0741};
  gearbox.readiness = {0, 0, 0};
  gearbox.has_permanent = true;
  scenario.car.units = {engine, gearbox};
  return scenario;
}

}  // namespace devices
