/*
 * Plays the chip's side of a serial conversation: bytes gather into a line, a carriage return
 * turns the line into a timed Reply, and that is rendered to bytes and put on the board's timers.
 * The effect on settings, bus and car happens at the carriage return, while the bytes leave later.
 * Until the reply ends the chip takes no input, though an ELM327's request may be stopped, and its
 * effect undone if it had not reached the car. Scenario faults either replace a reply or alter a
 * finished one.
 */
#include "devices/elm_chip.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "base/hex.h"

namespace devices {

namespace {

// Longer lines overflow the chip's input buffer and are refused.
constexpr size_t kMaxCommand = 64;
// The most data bytes a request may carry on any of the buses.
constexpr size_t kMaxRequestBytes = 7;

bool IsHex(char c) { return HexDigitAnyCase(c) >= 0; }

bool AllHex(std::string_view text) { return std::all_of(text.begin(), text.end(), IsHex); }

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// "prefix" followed by exactly `digits` hexadecimal digits (any of the counts given).
bool WithHex(std::string_view text, std::string_view prefix, std::initializer_list<size_t> digits) {
  if (!StartsWith(text, prefix)) return false;
  std::string_view rest = text.substr(prefix.size());
  // AllHex passes an empty text, so the digit count is what refuses a bare prefix. With counts 3,
  // 6 and 8, "SH7E0" passes and "SH7E" does not.
  return AllHex(rest) && std::find(digits.begin(), digits.end(), rest.size()) != digits.end();
}

// The ELM327's version as tens ("v1.5": 15); -1 for the other chips. A clone that gives
// no version is taken for a current chip.
int Elm327Version(std::string_view identity) {
  if (!StartsWith(identity, "ELM327")) return -1;
  size_t v = identity.find('v');
  // "ELM327 v1.5" has its v at 7 and is 11 long, so v + 3 is the last index and the result is 15.
  // The length is tested before identity[v + 2] is read.
  if (v == std::string_view::npos || v + 3 >= identity.size() || identity[v + 2] != '.') return 99;
  char major = identity[v + 1], minor = identity[v + 3];
  if (!std::isdigit(static_cast<unsigned char>(major)) || !std::isdigit(static_cast<unsigned char>(minor))) return 99;
  return (major - '0') * 10 + (minor - '0');
}

// Settings commands the chip accepts with "OK" and that change nothing modelled here.
constexpr const char* kPlainCommands[] = {"M0",   "M1",  "CFC0", "CFC1", "AL", "NL",   "R0",    "R1",
                                          "V0",   "V1",  "KW0",  "KW1",  "JE", "JS",   "AR",    "CSM0",
                                          "CSM1", "AT0", "AT1",  "AT2",  "BI", "IB10", "IB48",  "IB96",
                                          "CRA",  "FE",  "CEA",  "D0",   "D1", "SS",   "FCSM0", "FCSM1"};

}  // namespace

// Works from the top bit down; the cast drops the bit shifted out. The single byte 0x00 leaves
// 0xC4 in the register and gives 0x3B, and no bytes at all give 0x00.
uint8_t J1850Crc(const std::vector<uint8_t>& bytes) {
  uint8_t crc = 0xFF;
  for (uint8_t byte : bytes) {
    crc ^= byte;
    for (int i = 0; i < 8; i++) crc = static_cast<uint8_t>((crc & 0x80) ? (crc << 1) ^ 0x1D : crc << 1);
  }
  return static_cast<uint8_t>(~crc);
}

ElmChip::ElmChip(ElmBoard& board, const Scenario& scenario)
    : board_(board), scenario_(scenario), car_(scenario.car), fault_hits_(scenario.faults.size(), 0) {
  // Restart copies this into protocol_, so it has to be set first.
  stored_protocol_ = scenario_.chip.protocol;
  int version = Elm327Version(scenario_.chip.identity);
  elm327_ = version >= 0;
  response_counts_ = version >= 13;
  Restart(true);
}

// Leaves the last request and the fault counters alone, so a bare carriage return after a reset
// still repeats the request from before it.
void ElmChip::Restart(bool reset_protocol) {
  echo_ = true;
  linefeeds_ = scenario_.chip.linefeeds;
  headers_ = scenario_.chip.headers;
  can_formatting_ = scenario_.chip.can_formatting;
  spaces_ = true;
  if (reset_protocol) protocol_ = stored_protocol_;
  bus_up_ = false;
}

void ElmChip::Receive(uint8_t byte) {
  // Dropping half at once shifts the string once in 2048 bytes and not for every byte.
  if (heard_.size() == kHeardKept) heard_.erase(0, kHeardKept / 2);
  heard_ += static_cast<char>(byte);
  if (busy_) {
    // The control characters it ignores in a line do not count; the one that stops it is lost.
    if (stoppable_ && (byte == '\r' || (byte >= ' ' && byte != 0x7F))) Stop();
    return;
  }
  if (byte == '\r') {
    if (echo_) board_.Transmit(Eol());
    std::string line;
    line.swap(line_);
    commands_.Add(line);
    Execute(line);
    return;
  }
  // The chip ignores control characters; blanks count only in the echo.
  if (byte < ' ' || byte == 0x7F) return;
  // Characters past 255 are left out of the line but still echoed, so a client that never sends a
  // carriage return cannot make it grow.
  if (line_.size() < 255) line_ += static_cast<char>(byte);
  if (echo_) board_.Transmit(std::string(1, static_cast<char>(byte)));
}

// The first matching fault in scenario order wins, but the loop goes on so that later ones count
// the command too. If one with nth 0 stands before one with nth 2 for the same request, the second
// never fires: its turn comes while the first wins.
const Fault* ElmChip::MatchFault(const std::string& cmd) {
  const Fault* hit = nullptr;
  for (size_t i = 0; i < scenario_.faults.size(); i++) {
    const Fault& f = scenario_.faults[i];
    if (f.request != "*" && f.request != cmd) continue;
    int n = ++fault_hits_[i];
    if (!hit && (f.nth == 0 || f.nth == n)) hit = &f;
  }
  return hit;
}

void ElmChip::Execute(const std::string& line) {
  std::string cmd = NormalizeCommand(line);
  const ChipSettings& chip = scenario_.chip;
  busy_ = true;
  if (cmd.empty()) {
    // A bare carriage return repeats the last request.
    if (last_request_.empty()) {
      Play({{chip.command_time, Eol() + ">"}}, chip.command_time);
      return;
    }
    cmd = last_request_;
  }
  bool at_command = StartsWith(cmd, "AT");
  const Fault* fault = MatchFault(cmd);
  bool passes = fault && (fault->kind == FaultKind::kCut || fault->kind == FaultKind::kLong ||
                          fault->kind == FaultKind::kDelay || fault->kind == FaultKind::kShort);
  // Request reads this, so it is set before the reply is made, and goes back to -1 for a command
  // without such a fault.
  short_bytes_ = fault && fault->kind == FaultKind::kShort ? fault->keep : -1;
  stoppable_ = elm327_ && !at_command && !(fault && !passes);
  if (stoppable_) {
    // Request changes the car and bus_up_ straight away, though in simulated time it may still be
    // searching; Stop needs the state from before to undo that.
    car_before_ = car_.car();
    bus_before_ = bus_up_;
  }
  Reply reply;
  if (fault && !passes) {
    // The command never gets through: neither the chip nor the car acts on it.
    reply = FaultReply(*fault, nullptr, at_command);
  } else if (cmd.size() > kMaxCommand) {
    reply = Text(chip.command_time, "?");
  } else if (at_command) {
    reply = AtCommand(cmd.substr(2));
  } else {
    reply = Request(cmd);
  }
  if (fault && passes) reply = FaultReply(*fault, &reply, at_command);
  // A fault's delay is not part of on_bus: it puts off the answer, not the moment from which a
  // stop no longer undoes the request.
  on_bus_at_ = board_.Now() + reply.on_bus;
  std::vector<Step> steps = Render(reply);
  // A silent reply may have no steps, yet the chip stays busy until reply.at.
  pc::Time end = reply.at;
  for (const Step& step : steps) end = std::max(end, step.at);
  if (fault && fault->kind == FaultKind::kCut) {
    // Everything but the prompt, or only the first characters of it.
    size_t total = 0;
    for (const Step& step : steps) total += step.bytes.size();
    // The prompt is the last byte, so total - 1 drops just that. Of the 11 bytes in "41 0D
    // 32\r\r>" 10 stay, or with a keep of 5 only "41 0D". The end time is already fixed, so a cut
    // reply keeps the chip busy as long as a whole one.
    size_t keep = total ? total - 1 : 0;
    if (fault->keep >= 0) keep = std::min(keep, static_cast<size_t>(fault->keep));
    for (Step& step : steps) {
      size_t take = std::min(keep, step.bytes.size());
      step.bytes.resize(take);
      keep -= take;
    }
  }
  Play(std::move(steps), end);
}

ElmChip::Reply ElmChip::Text(pc::Time at, std::string line) const {
  Reply reply;
  reply.at = at;
  reply.lines.push_back(std::move(line));
  return reply;
}

// `normal` may be null except for the cut, short, delay and long kinds, which start from a copy of
// it. The others are timed from the command time for AT commands and the answer time for requests.
ElmChip::Reply ElmChip::FaultReply(const Fault& fault, const Reply* normal, bool at_command) const {
  pc::Time at = (at_command ? scenario_.chip.command_time : scenario_.chip.answer_time) + fault.delay;
  auto word = [&](const char* w) { return Text(at, w); };
  switch (fault.kind) {
    case FaultKind::kNoAnswer: {
      Reply reply;
      reply.at = at;
      reply.silent = true;
      return reply;
    }
    case FaultKind::kEmpty: {
      Reply reply;
      reply.at = at;
      reply.has_raw = true;
      reply.raw = ">";
      return reply;
    }
    case FaultKind::kNoData: return word("NO DATA");
    case FaultKind::kBusBusy: return word("BUS BUSY");
    case FaultKind::kBusError: return word("BUS ERROR");
    case FaultKind::kDataError: return word("DATA ERROR");
    case FaultKind::kCrcError: return word("<DATA ERROR");
    case FaultKind::kUnknown: return word("?");
    case FaultKind::kReply: {
      Reply reply;
      reply.at = at;
      size_t start = 0;
      for (;;) {
        size_t nl = fault.text.find('\n', start);
        reply.lines.push_back(fault.text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
        if (nl == std::string::npos) break;
        start = nl + 1;
      }
      return reply;
    }
    case FaultKind::kGarbage: {
      Reply reply;
      reply.at = at;
      reply.has_raw = true;
      // A fixed sequence per seed, so that a scenario gives the same bytes every run.
      uint32_t x = fault.seed * 2654435761u + 0x9E3779B9u;
      for (int i = 0; i < fault.count; i++) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        char c = static_cast<char>(x >> 24);
        // A prompt character turning up by chance would look like the end of the reply, so only
        // fault.prompt can add one.
        reply.raw += c == '>' ? '<' : c;
      }
      if (fault.prompt) reply.raw += '>';
      return reply;
    }
    case FaultKind::kCut:
    case FaultKind::kShort:
    case FaultKind::kDelay:
    case FaultKind::kLong: {
      Reply reply = *normal;
      reply.at += fault.delay;
      if (fault.kind == FaultKind::kLong && !reply.lines.empty()) {
        std::vector<std::string> once = reply.lines;
        int per_copy = 0;
        for (const std::string& l : once) per_copy += static_cast<int>(l.size() - std::count(l.begin(), l.end(), ' '));
        // Whole copies are added until the characters other than blanks reach fault.length. "41 0D
        // 32" counts 6, so a length of 20 gives four copies, 24 characters. The per_copy test
        // keeps blank lines from looping forever.
        for (int kept = per_copy; per_copy > 0 && kept < fault.length; kept += per_copy) {
          reply.lines.insert(reply.lines.end(), once.begin(), once.end());
        }
      }
      return reply;
    }
  }
  return Text(at, "?");
}

std::vector<ElmChip::Step> ElmChip::Render(const Reply& reply) const {
  std::vector<Step> steps = reply.notices;
  if (reply.silent) return steps;
  if (reply.has_raw) {
    steps.push_back({reply.at, reply.raw});
    return steps;
  }
  std::string out;
  // Eol is read after the command has run, so the OK to ATL1 already ends with a linefeed.
  for (const std::string& l : reply.lines) out += l + Eol() + Noise(NoisePlace::kAfterLines);
  out += Eol() + Noise(NoisePlace::kBeforePrompt) + ">";
  steps.push_back({reply.at, out});
  return steps;
}

void ElmChip::Play(std::vector<Step> steps, pc::Time end) {
  pc::Time start = board_.Now();
  // Each timer keeps the number of its own answer and does nothing once play_ has moved on, which
  // is how Stop silences steps already on the board. The timers hold a bare `this`, so the chip
  // must outlive them.
  uint64_t play = ++play_;
  for (Step& step : steps) {
    if (step.bytes.empty()) continue;
    board_.At(start + step.at, [this, play, bytes = std::move(step.bytes)] {
      if (play == play_) board_.Transmit(bytes);
    });
  }
  // Ready for the next command once the prompt is on its way.
  board_.At(start + end, [this, play] {
    if (play != play_) return;
    busy_ = false;
    stoppable_ = false;
  });
}

// Before on_bus_at_ the car and bus_up_ go back to their state from before the request; from that
// moment on its effects stay. last_request_ is kept either way, so a bare carriage return sends
// the stopped request again.
void ElmChip::Stop() {
  play_++;
  busy_ = false;
  stoppable_ = false;
  if (board_.Now() < on_bus_at_) {
    car_.car() = car_before_;
    bus_up_ = bus_before_;
  }
  board_.Transmit("STOPPED" + Eol() + Eol() + ">");
}

ElmChip::Reply ElmChip::Reset() {
  const ChipSettings& chip = scenario_.chip;
  Restart(true);
  Reply reply;
  reply.at = chip.reset_time;
  reply.has_raw = true;
  // Restart has already brought back the scenario's line ends, so the client's last ATL does not
  // count here. Render adds no prompt to raw output, hence the one at the end.
  reply.raw = Eol() + Eol();
  if (!chip.banner.empty()) reply.raw += chip.banner + Eol();
  reply.raw += chip.identity + Eol() + Eol() + Noise(NoisePlace::kBeforePrompt) + ">";
  return reply;
}

// A clone whose echo cannot be turned off: it says "OK" to ATE0 all the same, or does
// not know the command.
ElmChip::Reply ElmChip::EchoStaysOn() const {
  return Text(scenario_.chip.command_time, scenario_.chip.ate0 == EchoOff::kRefused ? "?" : "OK");
}

ElmChip::Reply ElmChip::AtCommand(const std::string& cmd) {
  const ChipSettings& chip = scenario_.chip;
  pc::Time t = chip.command_time;
  auto ok = [&] { return Text(t, "OK"); };
  auto flag = [&](const char* name, bool* setting) {
    // The length must fit exactly, so "E2" or "H10" changes nothing and falls through to the "?"
    // at the end.
    if (cmd.size() != std::string_view(name).size() + 1 || !StartsWith(cmd, name)) return false;
    char v = cmd.back();
    if (v != '0' && v != '1') return false;
    *setting = v == '1';
    return true;
  };

  if (cmd == "Z" || cmd == "WS") return Reset();
  if (cmd == "D") {
    // Set before Restart, which copies it; AT Z leaves it out and so keeps the protocol chosen
    // with AT SP.
    stored_protocol_ = chip.protocol;
    Restart(true);
    return ok();
  }
  if (cmd == "I") return Text(t, chip.identity);
  if (cmd == "@1") return Text(t, chip.description);
  // Has to come before the flags below, which would turn the echo off.
  if (cmd == "E0" && chip.ate0 != EchoOff::kObeyed) return EchoStaysOn();
  if (flag("E", &echo_) || flag("L", &linefeeds_) || flag("H", &headers_) || flag("S", &spaces_) ||
      flag("CAF", &can_formatting_)) {
    return ok();
  }
  if (cmd == "RV") {
    char volts[16];
    std::snprintf(volts, sizeof volts, "%.1fV", car_.car().voltage);
    return Text(t, volts);
  }
  if (cmd == "IGN") return Text(t, car_.car().ignition ? "ON" : "OFF");
  if (cmd == "DP" || cmd == "DPN") {
    // Once the bus is up, automatic mode reports the car's protocol with a mark: "A6" where a
    // fixed choice of 6 gives "6". Before that it reports kAuto itself.
    bool automatic = protocol_ == Protocol::kAuto;
    Protocol shown = automatic && bus_up_ ? car_.car().protocol : protocol_;
    if (cmd == "DPN") {
      std::string n(1, HexDigitOf(static_cast<unsigned>(shown)));
      return Text(t, automatic && bus_up_ ? "A" + n : n);
    }
    std::string name = ProtocolName(shown);
    return Text(t, automatic && bus_up_ ? "AUTO, " + name : name);
  }
  if (cmd == "PC") {
    bus_up_ = false;
    return ok();
  }
  // AT SP h / AT SP Ah (automatic, trying h first), AT TP likewise but not stored.
  if (StartsWith(cmd, "SP") || StartsWith(cmd, "TP")) {
    std::string arg = cmd.substr(2);
    bool automatic = arg.size() == 2 && arg[0] == 'A';
    // The digit after A is checked but not kept: "SPA6" sets kAuto, the same as "SPA3".
    if (automatic) arg = arg.substr(1);
    if (arg.size() != 1 || !IsHex(arg[0]) || HexDigitAnyCase(arg[0]) >= kProtocolCount) return Text(t, "?");
    Protocol p = automatic ? Protocol::kAuto : static_cast<Protocol>(HexDigitAnyCase(arg[0]));
    if (cmd[0] == 'S') stored_protocol_ = p;
    protocol_ = p;
    bus_up_ = false;
    return ok();
  }
  for (const char* plain : kPlainCommands) {
    if (cmd == plain) return ok();
  }
  if (WithHex(cmd, "ST", {2}) || WithHex(cmd, "SH", {3, 6, 8}) || WithHex(cmd, "CRA", {3, 8}) ||
      WithHex(cmd, "CF", {3, 8}) || WithHex(cmd, "CM", {3, 8}) || WithHex(cmd, "SW", {2}) || WithHex(cmd, "IIA", {2}) ||
      WithHex(cmd, "SR", {2}) || WithHex(cmd, "TA", {2}) || WithHex(cmd, "WM", {6, 8, 10, 12}) ||
      WithHex(cmd, "FCSH", {3, 8}) || WithHex(cmd, "FCSD", {2, 4, 6, 8, 10})) {
    return ok();
  }
  if (StartsWith(cmd, "CV") && cmd.size() == 6 &&
      std::all_of(cmd.begin() + 2, cmd.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
    return ok();
  }
  return Text(t, "?");
}

// Automatic resolves to the car's own protocol, so only a fixed choice can be the wrong bus.
Protocol ElmChip::BusProtocol() const { return protocol_ == Protocol::kAuto ? car_.car().protocol : protocol_; }

ElmChip::Reply ElmChip::Request(const std::string& line) {
  const ChipSettings& chip = scenario_.chip;
  std::string cmd = line;
  size_t wanted = 0;  // answers to wait for; 0: whatever comes within the answer time
  // Whole bytes make an even number of digits, so an odd one at the end is the count: "010C1" asks
  // for 010C and one answer. A final 0 is not taken off, and the odd length is then refused below.
  if (response_counts_ && cmd.size() % 2 && cmd.size() >= 3 && IsHex(cmd.back()) && cmd.back() != '0') {
    wanted = static_cast<size_t>(HexDigitAnyCase(cmd.back()));
    cmd.pop_back();
  }
  if (cmd.size() % 2 || !AllHex(cmd) || cmd.size() / 2 > kMaxRequestBytes) return Text(chip.command_time, "?");
  // Stored with its count digit, so a repeat waits for as many answers. A refused line does not
  // replace it.
  last_request_ = line;
  std::vector<uint8_t> request;
  for (size_t i = 0; i < cmd.size(); i += 2)
    request.push_back(static_cast<uint8_t>(HexDigitAnyCase(cmd[i]) * 16 + HexDigitAnyCase(cmd[i + 1])));

  Reply reply;
  bool searching = !bus_up_ && protocol_ == Protocol::kAuto && elm327_;
  if (searching) reply.notices.push_back({pc::Time{}, "SEARCHING..." + Eol()});
  if (!car_.car().ignition) {
    // Every protocol tried, none answered: the bus stays down and the next request searches again.
    if (!searching) return Text(chip.answer_time, "NO DATA");
    reply.at = chip.search_fail_time;
    reply.lines.push_back("UNABLE TO CONNECT");
    return reply;
  }
  Protocol p = BusProtocol();
  bool wrong_bus = p != car_.car().protocol;
  if (!bus_up_) {
    // Waking the bus: the 5-baud address takes two seconds, a fast init a fraction.
    pc::Time init = p == Protocol::kKwpFast ? std::min(chip.bus_init_time, pc::Milliseconds(200)) : chip.bus_init_time;
    if (searching) {
      reply.on_bus = chip.search_time;
    } else if (IsInitProtocol(p)) {
      reply.notices.push_back({pc::Time{}, "BUS INIT: "});
      // With an init of 1800 ms the dots come at 600, 1200 and 1800 ms, the last together with the
      // OK or ERROR.
      for (int i = 1; i <= 3; i++) reply.notices.push_back({pc::Time{init.ns * i / 3}, "."});
      if (wrong_bus) {
        // The prompt is part of this notice, so the reply is silent to keep Render from adding
        // another. bus_up_ stays false and the next request tries the init again.
        reply.notices.push_back({init, "ERROR" + Eol() + Eol() + ">"});
        reply.silent = true;
        reply.at = init;
        return reply;
      }
      reply.notices.push_back({init, "OK" + Eol()});
      reply.on_bus = init;
    }
    if (!wrong_bus) bus_up_ = true;
  }
  reply.at = reply.on_bus + chip.answer_time;
  if (wrong_bus) return Text(reply.at, "NO DATA");
  car_.set_now(board_.Now());
  std::vector<CarMessage> messages = car_.Request(request, IsCanProtocol(p));
  // Cut before formatting, so that length bytes, checksums and CAN segments are made for the
  // shortened data.
  for (CarMessage& m : messages) {
    if (short_bytes_ >= 0 && m.data.size() > static_cast<size_t>(short_bytes_)) m.data.resize(short_bytes_);
  }
  // With fewer answers than wanted the chip waits out the full answer time, as it does without a
  // count.
  if (wanted && messages.size() >= wanted) {
    // The units answer early in the answer time; the rest is the chip waiting for more.
    messages.resize(wanted);
    reply.at = reply.on_bus + pc::Nanoseconds(chip.answer_time.ns / 3);
  }
  // Added to this reply and not made with Text, which would lose the SEARCHING or BUS INIT
  // notices.
  if (messages.empty()) reply.lines.push_back("NO DATA");
  for (const CarMessage& m : messages) {
    std::vector<std::string> lines = FormatMessage(m, p);
    reply.lines.insert(reply.lines.end(), lines.begin(), lines.end());
  }
  return reply;
}

}  // namespace devices
