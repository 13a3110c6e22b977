#include "devices/replay_chip.h"

#include <algorithm>
#include <cctype>

#include "pc/machine.h"

namespace devices {

namespace {

// Longer lines are no command of any chip; what comes beyond is not matched.
constexpr size_t kMaxLine = 4096;
// How long the chip takes to say "?".
constexpr pc::Time kQueryTime = pc::Milliseconds(2);

// A command as a chip reads it: blanks, control characters and case do not count.
std::string Loose(const std::string& command) {
  std::string out;
  for (char c : command) {
    auto u = static_cast<unsigned char>(c);
    if (u > ' ' && u != 0x7F) out += static_cast<char>(std::toupper(u));
  }
  return out;
}

// The line on which the device answered. When both brought bytes (a display with a
// keypad beside the chip, say), the one whose answers end at the chip's prompt; COM1
// when both or neither do.
int AnsweringLine(const Trace& trace) {
  bool answered[2] = {false, false}, prompted[2] = {false, false};
  for (const TraceEvent& e : trace.events) {
    if (e.kind != TraceKind::kToPc) continue;
    answered[e.com] = true;
    if (e.bytes.find('>') != std::string::npos) prompted[e.com] = true;
  }
  if (answered[0] && answered[1] && prompted[0] != prompted[1]) return prompted[1] ? 1 : 0;
  return !answered[0] && answered[1] ? 1 : 0;
}

}  // namespace

uint32_t TraceSpeed(const Trace& trace, uint32_t otherwise) {
  int com = AnsweringLine(trace);
  uint32_t speed = otherwise;
  for (const TraceEvent& e : trace.events) {
    if (e.com != com) continue;
    if (e.kind == TraceKind::kFromPc) break;
    if (e.kind == TraceKind::kLine && e.line.baud) speed = e.line.baud;
  }
  return speed;
}

ReplayChip::ReplayChip(ElmBoard& board, const Trace& trace) : board_(board), com_(AnsweringLine(trace)) {
  Load(trace);
  // Timed even when due at once: the board may not be plugged in yet.
  for (const Piece& p : preamble_) {
    board_.At(board_.Now() + p.delay, [this, bytes = p.bytes] { board_.Transmit(bytes); });
  }
}

void ReplayChip::Load(const Trace& trace) {
  pc::LineSettings line;
  pc::Time last{};  // of the last byte from the PC, or of the opening
  bool any_from_pc = false;
  for (const TraceEvent& e : trace.events) {
    if (e.com != com_) continue;
    switch (e.kind) {
      case TraceKind::kOpen:
        if (!any_from_pc) last = e.at;
        break;
      case TraceKind::kLine:
        line.baud = e.line.baud;
        line.lcr = e.line.lcr;
        break;
      case TraceKind::kFromPc:
        // A burst is back to back on the wire: byte k went a character time after k-1.
        for (size_t k = 0; k < e.bytes.size(); k++) {
          if (exchanges_.empty() || exchanges_.back().complete) exchanges_.emplace_back();
          Exchange& x = exchanges_.back();
          x.command += e.bytes[k];
          x.complete = e.bytes[k] == '\r';
          last = e.at + pc::Time{pc::CharTime(line).ns * static_cast<int64_t>(k)};
          any_from_pc = true;
        }
        break;
      case TraceKind::kToPc: {
        if (e.bytes.find("\r\n") != std::string::npos) eol_ = "\r\n";
        std::vector<Piece>& into = exchanges_.empty() ? preamble_ : exchanges_.back().pieces;
        size_t after = exchanges_.empty() ? 0 : exchanges_.back().command.size();
        into.push_back({after, e.at - last, e.bytes});
        break;
      }
      default: break;
    }
  }
  for (Exchange& x : exchanges_) x.loose = Loose(x.command);
}

int ReplayChip::Search(const std::function<bool(const Exchange&)>& fits) const {
  // Onwards from where the recording has got to; failing that, the latest before it,
  // which is what the car last said to that command.
  for (size_t i = next_; i < exchanges_.size(); i++) {
    if (fits(exchanges_[i])) return static_cast<int>(i);
  }
  for (size_t i = std::min(next_, exchanges_.size()); i-- > 0;) {
    if (fits(exchanges_[i])) return static_cast<int>(i);
  }
  return -1;
}

void ReplayChip::Receive(uint8_t byte) {
  bool whole = byte == '\r';
  if (line_.size() >= kMaxLine && !whole) return;  // no command is that long: wait for its end
  line_ += static_cast<char>(byte);
  int found = -1;
  bool exact = false;
  // Once no recorded command begins as this line does, none will as it goes on.
  if (prefix_found_) {
    found = Search(
        [&](const Exchange& x) { return whole ? x.complete && x.command == line_ : x.command.starts_with(line_); });
    prefix_found_ = exact = found >= 0;
  }
  if (found < 0 && whole) {
    std::string loose = Loose(line_);
    found = Search([&](const Exchange& x) { return x.complete && x.loose == loose; });
  }
  if (!whole) {
    // What the chip sent while a command came in (its echo) comes as it came while the
    // line goes as the recording does; a line that may turn out to be another command,
    // or none, has it at its end.
    if (found >= 0 && static_cast<size_t>(found) == next_) {
      echoing_ = Play(exchanges_[next_], line_.size(), line_.size(), false) || echoing_;
      played_ = line_.size();
    }
    return;
  }
  if (found >= 0) {
    const Exchange& x = exchanges_[static_cast<size_t>(found)];
    size_t end = x.command.size();
    if (exact) Play(x, played_ + 1, end - 1, true);
    Play(x, end, end, false);
    next_ = static_cast<size_t>(found) + 1;
  }
  line_.pop_back();
  commands_.Add(line_);
  if (found < 0) {
    unanswered_.Add(line_);
    if (report_) report_(line_);
    // A chip that was echoing the line echoes the rest of it before it says "?".
    if (echoing_) Send(pc::Time{}, line_.substr(played_) + eol_);
    Send(kQueryTime, "?" + eol_ + eol_ + ">");
  }
  line_.clear();
  prefix_found_ = true;
  played_ = 0;
  echoing_ = false;
}

bool ReplayChip::Play(const Exchange& exchange, size_t from, size_t to, bool at_once) {
  bool any = false;
  for (const Piece& p : exchange.pieces) {
    if (p.after < from || p.after > to) continue;
    Send(at_once ? pc::Time{} : p.delay, p.bytes);
    any = true;
  }
  return any;
}

void ReplayChip::Send(pc::Time delay, const std::string& bytes) {
  // In the order the chip sent them, even where the recorded delays overlap (an echo
  // that came late on a busy host, then the next byte's sooner); at once when the
  // recording had no delay and nothing is under way, so that an echo keeps its place.
  pc::Time due = std::max(board_.Now() + delay, sending_until_);
  if (due <= board_.Now()) {
    board_.Transmit(bytes);
    return;
  }
  sending_until_ = due;
  board_.At(due, [this, bytes] { board_.Transmit(bytes); });
}

ReplayDevice::ReplayDevice(pc::Machine& machine, const Trace& trace)
    : board_(
          machine.scheduler(), [&machine] { return machine.EventTime(); },
          [this](std::string_view bytes) { Transmit(bytes); }),
      chip_(board_, trace) {}

ReplayDevice::~ReplayDevice() = default;

void ReplayDevice::ReceiveFromPc(uint8_t byte, const pc::LineSettings&) { chip_.Receive(byte); }

void ReplayDevice::Transmit(std::string_view bytes) {
  if (!link_) return;
  for (char c : bytes) link_->SendToPc(static_cast<uint8_t>(c));
}

}  // namespace devices
