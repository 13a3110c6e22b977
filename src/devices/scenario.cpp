/*
 * Turns the text of a TOML scenario into a Scenario, or into one error message that names the file
 * and, except for an oversized text, the line. ParseScenario checks size and nesting before the
 * TOML parser sees the text, then lets Reader write over a fresh DemoScenario, so what the file
 * leaves out keeps the demo's value. Reader's methods go down table by table, write each value
 * through a pointer and pass a false result back up. The caller's Scenario is replaced only when
 * the whole file has been read.
 */
#include "devices/scenario.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

#include "base/hex.h"
#include "base/quote.h"
#include "devices/toml_guard.h"
#include "devices/toml_reader.h"

namespace devices {

namespace {

struct FaultName {
  const char* name;
  FaultKind kind;
};
// The spellings 'kind' may have in a [[fault]] table. Faults compares them exactly, so upper case
// does not match.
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
    {"short", FaultKind::kShort},
};

// Reads one scenario file into a Scenario, stopping at the first mistake.
class Reader : public TomlReader {
 public:
  // Keeps the pointer only, so the scenario must outlive the reader.
  Reader(const std::string& file, Scenario* out) : TomlReader(file), out_(out) {}

  // A failure can leave the scenario partly overwritten, which is why ParseScenario hands in one
  // of its own and not the caller's.
  bool Read(const toml::table& root) {
    return Keys(root, "the file",
                {{"chip", [&](const toml::node& n) { return Chip(n); }},
                 {"car", [&](const toml::node& n) { return CarTable(n); }},
                 {"fault", [&](const toml::node& n) { return Faults(n); }}});
  }

 private:
  // Takes the chip's number or a name. With `allow_auto` false, 0 is refused as well: the chip may
  // search for its protocol, but the car has to be on a definite one.
  bool ProtocolValue(const toml::node& n, bool allow_auto, Protocol* out) {
    int first = allow_auto ? 0 : 1;
    if (n.is_integer()) {
      int64_t v = n.as_integer()->get();
      // Checked while still 64 bits wide: cast first, 262 would wrap to 6 in the enum's single
      // byte and pass as a CAN protocol.
      if (v < first || v >= kProtocolCount) return Fail(n, "unknown protocol " + std::to_string(v));
      *out = static_cast<Protocol>(v);
      return true;
    }
    if (!n.is_string()) return Fail(n, "'protocol' must be a number or a name");
    std::string protocol_name = n.as_string()->get();
    if (ProtocolFromName(protocol_name, allow_auto, out)) return true;
    return Fail(n, "unknown protocol " + Quoted(protocol_name));
  }

  bool EchoOffValue(const toml::node& n, EchoOff* out) {
    static constexpr std::pair<const char*, EchoOff> kNames[] = {
        {"obeyed", EchoOff::kObeyed}, {"ignored", EchoOff::kIgnored}, {"refused", EchoOff::kRefused}};
    std::string value;
    if (!String(n, "ate0", &value)) return false;
    // An exact comparison, case included; *out keeps its value when no name matches.
    for (const auto& [name, kind] : kNames) {
      if (value == name) {
        *out = kind;
        return true;
      }
    }
    return Fail(n, "'ate0' must be \"obeyed\", \"ignored\" or \"refused\"");
  }

  bool NoiseValue(const toml::node& n, NoisePlace* out) {
    static constexpr std::pair<const char*, NoisePlace> kNames[] = {{"none", NoisePlace::kNone},
                                                                    {"before_prompt", NoisePlace::kBeforePrompt},
                                                                    {"after_lines", NoisePlace::kAfterLines}};
    std::string value;
    if (!String(n, "noise", &value)) return false;
    for (const auto& [name, place] : kNames) {
      if (value == name) {
        *out = place;
        return true;
      }
    }
    return Fail(n, "'noise' must be \"none\", \"before_prompt\" or \"after_lines\"");
  }

  // A byte that is no character of an answer: a printable one would be read as one.
  bool NoiseByte(const toml::node& n, uint8_t* out) {
    // The range only makes the value fit a byte. The next check does the narrowing: 0x41, for one,
    // would pass here and be read as the letter A.
    if (!IntAs(n, "noise_byte", 0, 255, out)) return false;
    if (*out != 0x00 && *out != 0xFF) return Fail(n, "'noise_byte' must be 0x00 or 0xFF");
    return true;
  }

  // One line of text: a line end or a prompt in it would end the reset text early.
  bool Banner(const toml::node& n, std::string* out) {
    std::string line;
    if (!String(n, "banner", &line)) return false;
    for (char c : line) {
      // The cast matters where char is signed: a byte of 0x80 or above, as in UTF-8 text, would be
      // negative there and be refused as a control character.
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
    // The handlers below write straight into the scenario, so a key missing from the file leaves
    // the setting as DemoScenario gave it.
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
                 {"noise", [&](const toml::node& v) { return NoiseValue(v, &c.noise); }},
                 {"noise_byte", [&](const toml::node& v) { return NoiseByte(v, &c.noise_byte); }},
                 {"can_formatting", [&](const toml::node& v) { return Bool(v, "can_formatting", &c.can_formatting); }},
                 {"frame_labels", [&](const toml::node& v) { return Bool(v, "frame_labels", &c.frame_labels); }},
                 {"padding", [&](const toml::node& v) { return Bool(v, "padding", &c.padding); }},
                 {"protocol", [&](const toml::node& v) { return ProtocolValue(v, true, &c.protocol); }},
                 {"reset_time", [&](const toml::node& v) { return Seconds(v, "reset_time", &c.reset_time); }},
                 {"command_time", [&](const toml::node& v) { return Seconds(v, "command_time", &c.command_time); }},
                 {"answer_time", [&](const toml::node& v) { return Seconds(v, "answer_time", &c.answer_time); }},
                 {"bus_init_time", [&](const toml::node& v) { return Seconds(v, "bus_init_time", &c.bus_init_time); }},
                 {"search_time", [&](const toml::node& v) { return Seconds(v, "search_time", &c.search_time); }},
                 {"search_fail_time",
                  [&](const toml::node& v) { return Seconds(v, "search_fail_time", &c.search_fail_time); }}});
  }

  // A [car] table without 'unit' keeps the demo's two control units; one with it replaces them
  // all, as Units empties the list first.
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

  // Reads a list of codes in the file's order, which is also the order AnswerCodes sends them in.
  // Duplicates are kept, and an empty list is valid and means no codes.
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
      // Both "P0000" and "0000" parse to 0. AnswerCodes fills up its last frame with that value,
      // so a stored 0 could not be told from filler.
      if (code == 0) return Fail(e, "P0000 is the filler of service 03, not a code");
      out->push_back(code);
    }
    return true;
  }

  // Fills the table AnswerPid falls back on. For a unit whose engine runs, EnginePid is asked
  // first, so an entry here counts just for a PID that EnginePid does not answer. An entry for PID
  // 02 is accepted, but a unit with a freeze frame answers that PID from the frame's code.
  bool Pids(const toml::node& n, ControlUnit* u) {
    return ByteKeys(n, "pids", "PID", [&](uint8_t pid, const std::string& k, uint32_t line, const toml::node& value) {
      // PID 01 comes from the codes and the lamp; the "supported" PIDs from the table itself.
      if (pid == 0x01 || pid % 0x20 == 0)
        return FailAt(line, "PID " + k + " is answered from the unit's codes and PIDs");
      // Read into a local first, so that the unit gets an entry only for a value that has passed.
      std::vector<uint8_t> data;
      if (!Bytes(value, "PID " + k, 4, &data)) return false;
      u->pids[pid] = data;
      return true;
    });
  }

  // The services a unit refuses, each to the response code of its negative answer.
  bool Negative(const toml::node& n, ControlUnit* u) {
    // Request looks into this map before it does anything for a service. With service 04 mapped to
    // 0x22 the unit answers 7F 04 22 and its codes stay, since Clear is not reached.
    return ByteKeys(n, "negative", "service",
                    [&](uint8_t service, const std::string& k, uint32_t, const toml::node& value) {
                      // The index expression adds the entry before the value has been checked.
                      // That does no harm, as a failure ends the reading and the unit is dropped
                      // with it.
                      return IntAs(value, ("response code of service " + k).c_str(), 0, 255, &u->negative[service]);
                    });
  }

  bool Readiness(const toml::node& v, const char* name, std::array<uint8_t, 3>* out) {
    std::vector<uint8_t> bytes;
    if (!Bytes(v, name, 3, &bytes)) return false;
    // All three bytes are read below, so the count has to be exact. AnswerPid sends them after the
    // byte that holds the lamp and the number of codes.
    if (bytes.size() != 3) return Fail(v, std::string("'") + name + "' must have 3 bytes (B, C and D of PID 01)");
    *out = {bytes[0], bytes[1], bytes[2]};
    return true;
  }

  bool Vin(const toml::node& v, ControlUnit* u) {
    if (!String(v, "vin", &u->vin)) return false;
    // Blanks are refused here, unlike in Text. Bytes of 0x80 and above fail one of the two
    // comparisons whether char is signed or not.
    bool printable = std::all_of(u->vin.begin(), u->vin.end(), [](char c) { return c > ' ' && c < 0x7F; });
    // The older buses carry the VIN as five messages of four bytes. AnswerVehicleInfo pads 17
    // characters to 20 with three zero bytes in front, so the first message holds one character
    // and the other four hold four each.
    if (u->vin.size() != 17 || !printable) return Fail(v, "'vin' must be 17 characters without blanks");
    return true;
  }

  // The values of a freeze frame by PID; PID 02 is the code that stored it.
  bool FreezePids(const toml::node& n, ControlUnit* u) {
    return ByteKeys(n, "freeze.pids", "PID",
                    [&](uint8_t pid, const std::string& k, uint32_t line, const toml::node& value) {
                      // AnswerFreezeFrame makes these answers itself, PID 02 from freeze_code and
                      // 00, 20, 40... from the keys of this map, and would not look up a value
                      // stored here. PID 01 is allowed, unlike in Pids.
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
                       // The zero test is needed besides the parse, because "P0000" parses well
                       // and 0 is how AnswerFreezeFrame knows that no frame is stored.
                       if (!ParseTroubleCode(text, &u->freeze_code) || u->freeze_code == 0)
                         return Fail(v, "not a trouble code: " + Quoted(text));
                       return true;
                     }},
                    {"pids", [&](const toml::node& v) { return FreezePids(v, u); }}});
    // Looked at after the whole table has been read, since 'pids' may stand without 'code'.
    // Testing `ok` first keeps an earlier error from being replaced by this one.
    if (ok && u->freeze_code == 0) return Fail(n, "a freeze frame needs the 'code' that stored it");
    return ok;
  }

  // Printable characters, at most `max` of them.
  bool Text(const toml::node& n, const char* name, size_t max, std::string* out) {
    // The text goes into *out before it is checked, so after a failure *out may hold a refused
    // value; the caller must give up, as Units does.
    if (!String(n, name, out)) return false;
    bool printable = std::all_of(out->begin(), out->end(), [](char c) { return c >= ' ' && c < 0x7F; });
    if (out->empty() || out->size() > max || !printable)
      return Fail(n, std::string("'") + name + "' must be 1 to " + std::to_string(max) + " printable characters");
    return true;
  }

  // Adds to the unit's list without emptying it, which is right only because Units starts each
  // table with a new ControlUnit. Cvns, InUse and Tests rely on the same.
  bool CalibrationIds(const toml::node& n, ControlUnit* u) {
    const toml::array* a = n.as_array();
    // The null test has to come first: as_array gives null for a value that is no array, and the
    // other tests use the pointer.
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
      // The shifts below read four bytes, so a shorter number is refused and not filled up with
      // zeros.
      if (bytes.size() != 4) return Fail(e, "a CVN is 4 bytes, eight hexadecimal digits");
      // First byte highest: "12AB34CD" becomes 0x12AB34CD. The cast on the first byte keeps the
      // shift by 24 unsigned; as an int, a byte of 0x80 or more would run into the sign bit.
      u->cvns.push_back(static_cast<uint32_t>(bytes[0]) << 24 | bytes[1] << 16 | bytes[2] << 8 | bytes[3]);
    }
    return true;
  }

  // The general denominator, the ignition cycles, then completions and conditions by monitor.
  bool InUse(const toml::node& n, ControlUnit* u) {
    // Two general counters, then two for each monitor, hence the even number. The longest list,
    // 20, has room for nine monitors: 2 + 9 * 2.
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
    // Read into a wide integer because the range covers both signed and unsigned words. Only the
    // low 16 bits are kept: -1 and 65535 both become 0xFFFF, so the sign is no longer in the value
    // and depends on the test's unit.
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
      // Made anew for each table, so a key left out gets MonitorTest's default and not the
      // previous test's value.
      MonitorTest test;
      bool ok = Keys(*t, "[[car.unit.test]]",
                     {{"monitor", [&](const toml::node& v) { return IntAs(v, "monitor", 1, 255, &test.mid); }},
                      {"test", [&](const toml::node& v) { return IntAs(v, "test", 1, 255, &test.tid); }},
                      {"unit", [&](const toml::node& v) { return IntAs(v, "unit", 1, 255, &test.scaling); }},
                      {"value", [&](const toml::node& v) { return Word(v, "value", &test.value); }},
                      {"min", [&](const toml::node& v) { return Word(v, "min", &test.min); }},
                      {"max", [&](const toml::node& v) { return Word(v, "max", &test.max); }}});
      if (!ok) return false;
      // The range of 'monitor' already bars 0; this catches the other multiples of 0x20, from 0x20
      // to 0xE0.
      if (test.mid % 0x20 == 0) return Fail(e, "monitor IDs 00, 20, 40... say which others a unit has");
      u->tests.push_back(test);
    }
    return true;
  }

  // Reads the [[car.unit]] tables into the car. The order of the tables is the order in which
  // Request asks the units, and so the order of their answers.
  bool Units(const toml::node& n) {
    const toml::array* a = n.as_array();
    if (!a) return Fail(n, "'unit' must be a list of tables: [[car.unit]]");
    std::vector<ControlUnit>& units = out_->car.units;
    // Drops the demo's units, so the file's list stands alone; an empty list leaves a car in which
    // nothing answers.
    units.clear();
    for (const toml::node& e : *a) {
      const toml::table* t = Table(e, "car.unit");
      if (!t) return false;
      ControlUnit u;
      // Defaults by position, set before the keys are read so that the file can override them: the
      // first unit gets 0x10 and "unit 1", the second 0x18 and "unit 2", the eighth 0x48.
      u.address = static_cast<uint8_t>(0x10 + 8 * units.size());
      u.name = "unit " + std::to_string(units.size() + 1);
      u.readiness = {0, 0, 0};
      bool ok = Keys(*t, "[[car.unit]]",
                     {{"name", [&](const toml::node& v) { return String(v, "name", &u.name); }},
                      {"address", [&](const toml::node& v) { return IntAs(v, "address", 0, 255, &u.address); }},
                      {"lamp", [&](const toml::node& v) { return Bool(v, "lamp", &u.lamp); }},
                      {"engine_runs", [&](const toml::node& v) { return Bool(v, "engine_runs", &u.engine_runs); }},
                      {"codes", [&](const toml::node& v) { return Codes(v, "codes", &u.codes); }},
                      {"pending", [&](const toml::node& v) { return Codes(v, "pending", &u.pending); }},
                      {"readiness", [&](const toml::node& v) { return Readiness(v, "readiness", &u.readiness); }},
                      {"readiness_after_clear",
                       [&](const toml::node& v) {
                         // Clear goes by this flag, so that three zero bytes given in the file
                         // differ from a key that was left out, in which case the readiness stays
                         // as it is.
                         u.has_readiness_after_clear = true;
                         return Readiness(v, "readiness_after_clear", &u.readiness_after_clear);
                       }},
                      {"permanent",
                       [&](const toml::node& v) {
                         // The key alone makes the unit answer service 0A. With an empty list
                         // Request sends an answer without codes; without the key it sends none.
                         u.has_permanent = true;
                         return Codes(v, "permanent", &u.permanent);
                       }},
                      {"vin", [&](const toml::node& v) { return Vin(v, &u); }},
                      {"freeze",
                       [&](const toml::node& v) {
                         // Kept apart from freeze_code, which Clear sets to 0: AnswerPid goes by
                         // this flag for PID 02 and can still answer after a clear, then with
                         // 0000.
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
      // Defaults take part too: if the first table sets address 0x18 and the second sets none, the
      // second gets 0x18 by position and is refused.
      for (const ControlUnit& other : units) {
        if (other.address == u.address) return Fail(e, "two units at address " + std::to_string(u.address));
      }
      // The unit is moved only after its last use here. Its address has been compared with those
      // before it, so addresses in the list stay unique.
      units.push_back(std::move(u));
    }
    // Counted when all tables have been read, so a mistake inside a ninth unit is reported before
    // the number of units.
    if (units.size() > 8) return Fail(n, "at most 8 control units");
    return true;
  }

  // Adds the faults in the file's order. DemoScenario sets none, so the list holds just what the
  // file says.
  bool Faults(const toml::node& n) {
    const toml::array* a = n.as_array();
    if (!a) return Fail(n, "'fault' must be a list of tables: [[fault]]");
    for (const toml::node& e : *a) {
      const toml::table* t = Table(e, "fault");
      if (!t) return false;
      Fault f;
      // The line of the table in the file, kept with the fault because the parsed tree is gone
      // once ParseScenario returns.
      f.line = static_cast<int>(e.source().begin.line);
      // These tell a key that was left out from one that was given, which the values in `f` alone
      // could not show for sure.
      bool have_kind = false, have_request = false;
      bool ok = Keys(*t, "[[fault]]",
                     {{"request",
                       [&](const toml::node& v) {
                         std::string request;
                         if (!String(v, "request", &request)) return false;
                         // Brought to one form, so that "01 0c" and "010C" name the same request.
                         // Text made of blanks only ends up empty and is refused on the next line.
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
      // Asks for the key and not for a non-empty f.text, so this check lets an explicitly empty
      // reply through.
      if (f.kind == FaultKind::kReply && !t->contains("text")) return Fail(e, "a 'reply' fault needs 'text'");
      out_->faults.push_back(std::move(f));
    }
    return true;
  }

  Scenario* out_;
};

}  // namespace

// Drops blanks, control characters and DEL and turns letters to upper case: "at z" with a carriage
// return becomes "ATZ". Text without any other character gives an empty string.
std::string NormalizeCommand(std::string_view command) {
  std::string normal;
  for (char c : command) {
    // toupper is defined only for values an unsigned char can hold (and EOF), so a negative char
    // must not reach it.
    unsigned char u = static_cast<unsigned char>(c);
    if (u <= ' ' || u == 0x7F) continue;
    normal += static_cast<char>(std::toupper(u));
  }
  return normal;
}

// Accepts a code as four hexadecimal digits or as a letter and four digits, in either case. *code
// is written only on success.
bool ParseTroubleCode(std::string_view text, uint16_t* code) {
  static constexpr char kLetters[] = "PCBU";
  // The length decides the form, so a leading B or C counts as a digit here: "C123" is 0xC123,
  // while "P123" is refused because P is no hexadecimal digit.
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
  // Stops at 4 to leave out the terminating zero of kLetters, the array's fifth element.
  for (int i = 0; i < 4; i++) {
    if (std::toupper(static_cast<unsigned char>(text[0])) == kLetters[i]) letter = i;
  }
  if (letter < 0 || text[1] < '0' || text[1] > '3') return false;
  // The letter's index fills the top two bits of the code and the first digit the next two, hence
  // its limit of 3. The remaining digits add four bits each: "C1234" starts as 1 << 2 | 1 = 5 and
  // goes on to 0x52, 0x523 and 0x5234.
  uint16_t v = static_cast<uint16_t>((letter << 2) | (text[1] - '0'));
  for (size_t i = 2; i < 5; i++) {
    int d = HexDigitAnyCase(text[i]);
    if (d < 0) return false;
    v = static_cast<uint16_t>(v * 16 + d);
  }
  *code = v;
  return true;
}

// On failure *error holds one message and *out is left as it was; on success *out is replaced
// whole and *error is not touched.
bool ParseScenario(std::string_view text, const std::string& file_name, Scenario* out, std::string* error) {
  const std::string file = QuotedIfNeeded(file_name);
  const auto refuse = [&](size_t line, const std::string& reason) {
    *error = file + ":" + std::to_string(line) + ": " + reason;
    return false;
  };
  // Comes before any pass over the text, so an oversized file costs no scanning or parsing. No
  // line is named, as the fault lies in no single one.
  if (text.size() > kMaxScenarioBytes) {
    *error = file + ": larger than " + std::to_string(kMaxScenarioBytes) + " bytes, more than a scenario needs";
    return false;
  }
  std::string reason;
  // A result of 0 means nothing was found. This has to run before toml::parse, since its nesting
  // limit is meant for the parser that follows.
  if (size_t line = TomlUnsafeLine(text, kMaxScenarioNesting, &reason)) return refuse(line, reason);
  // The result is tested for failure below, which needs toml++ built with its exceptions off; with
  // them on, parse_result is a plain table and errors are thrown.
  toml::parse_result parsed = toml::parse(text, file_name);
  if (!parsed) {
    const toml::parse_error& e = parsed.error();
    return refuse(e.source().begin.line, Escaped(e.description()));
  }
  // The base for every file: changing DemoScenario also changes what a file gets for the keys it
  // does not mention.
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
  // Codes are stored in their two-byte form, 0x0301 for P0301. Four of them need two frames on the
  // older buses: 43 0301 0171 0420, then 43 0133 0000 0000.
  engine.codes = {0x0301, 0x0171, 0x0420, 0x0133};
  engine.engine_runs = true;
  // P0420 stays past a clear until the catalyst monitor passes; P0301 stored the freeze
  // frame: light load, engine warming up, 800 rpm at 30 km/h.
  engine.has_permanent = true;
  engine.permanent = {0x0420};
  engine.freeze_code = 0x0301;
  // Raw bytes by PID, in the scaling of SAE J1979: load 0x4D is 77 * 100 / 255, about 30 %;
  // coolant 0x5A is 90 - 40 = 50 degrees C; engine speed 0x0C80 is 3200 / 4 = 800 rpm; road speed
  // 0x1E is 30 km/h. The two fuel trims come to about +3 % and -5 %.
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
  // With no permanent codes given, the gearbox answers service 0A with an empty list and does not
  // stay silent.
  gearbox.has_permanent = true;
  // The engine stands first, so its answers come before the gearbox's.
  scenario.car.units = {engine, gearbox};
  return scenario;
}

}  // namespace devices
