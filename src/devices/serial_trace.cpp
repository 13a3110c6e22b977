/*
 * Turns the text of a serial trace into events and formats the pieces of such lines for writing.
 * ParseTrace checks the first line, splits the rest at line feeds and hands each event line to a
 * new EventParser, which reads time, port and kind and then whatever that kind carries. Both
 * directions share the tables of port and modem line names, so a name is spelled the same when
 * written and when read. Only a last line without its line feed counts as cut; an error in an
 * earlier line ends the parse.
 */
#include "devices/serial_trace.h"

#include <cstdio>

#include "base/hex.h"
#include "base/quote.h"
#include "devices/bit_line.h"

namespace devices {

namespace {

// The index is the port number kept in an event, 0 for COM1 and 1 for COM2.
constexpr const char* kComNames[2] = {"COM1", "COM2"};

struct ModemBit {
  uint8_t bit;
  const char* name;
};
// The order here is the order in which FormatModemLines writes the names; the parser takes them in
// any order.
constexpr ModemBit kModemBits[] = {{pc::Mcr::Dtr, "DTR"},
                                   {pc::Mcr::Rts, "RTS"},
                                   {pc::Mcr::Out1, "OUT1"},
                                   {pc::Mcr::Out2, "OUT2"},
                                   {pc::Mcr::Loop, "LOOP"}};

// What one line of the text says; `cut`: the text ends inside it, so whatever of it
// could be read counts and the rest is dropped.
class EventParser {
 public:
  // The parser keeps a view of the line, so the text must outlive it. It serves one line only, as
  // neither the position nor the failure flag is ever reset.
  EventParser(std::string_view text, bool cut) : text_(text), cut_(cut) {}

  // False with the reason. A cut line that could not be read in full holds an event
  // only when some of its bytes were read (`*complete` false).
  bool Parse(TraceEvent* event, bool* complete, std::string* reason) {
    *complete = false;
    while (pos_ < text_.size() && text_[pos_] == ' ') pos_++;
    // The time is read first, so an event cut later in its line still has a valid time for the
    // order check in ParseTrace.
    std::string_view time_text = Word();
    std::string_view com = Word();
    std::string_view kind = Word();
    if (!ParseTime(time_text, &event->at)) return Fail(reason, "expected a time in microseconds");
    if (com == kComNames[0]) {
      event->com = 0;
    } else if (com == kComNames[1]) {
      event->com = 1;
    } else {
      return Fail(reason, "expected COM1 or COM2");
    }
    if (kind == "tx" || kind == "rx") {
      event->kind = kind == "tx" ? TraceKind::kFromPc : TraceKind::kToPc;
      // On a cut line Bytes returns true even without the closing quote; failed_ then keeps
      // `*complete` false while the bytes read so far stay in the event.
      if (!Bytes(&event->bytes, reason)) return false;
    } else if (kind == "open" || kind == "close") {
      event->kind = kind == "open" ? TraceKind::kOpen : TraceKind::kClose;
    } else if (kind == "line") {
      event->kind = TraceKind::kLine;
      if (!LineFormat(&event->line, reason)) return false;
    } else if (kind == "modem") {
      event->kind = TraceKind::kModem;
      if (!Modem(&event->line.mcr, reason)) return false;
    } else if (kind == "break") {
      event->kind = TraceKind::kBreak;
      std::string_view state = Word();
      if (state != "on" && state != "off") return Fail(reason, "expected break on or off");
      // Only the break bit is carried here, not the word length or parity, so this lcr is no full
      // line format.
      event->line.lcr = state == "on" ? pc::Lcr::Break : 0;
    } else {
      return Fail(reason, "unknown event " + Quoted(kind));
    }
    // The result of Fail is not needed, since the return below works it out from failed_ and cut_.
    // After an earlier failure on a cut line this changes nothing, as the first reason stays.
    if (!AtEnd()) Fail(reason, "unexpected text after the event");
    if (!failed_) *complete = true;
    return !failed_ || cut_;
  }

 private:
  bool AtEnd() const { return pos_ >= text_.size(); }
  // Takes the text up to the next blank and skips that one blank. Two blanks in a row therefore
  // give an empty word, which no field accepts, and at the end of the line the word is empty too.
  std::string_view Word() {
    size_t start = pos_;
    while (pos_ < text_.size() && text_[pos_] != ' ') pos_++;
    std::string_view w = text_.substr(start, pos_ - start);
    if (pos_ < text_.size()) pos_++;
    return w;
  }
  // A cut line is read for as far as it goes, not refused.
  bool Fail(std::string* reason, std::string why) {
    // The first reason is the one reported; later failures on the same line follow from it.
    if (!failed_) *reason = std::move(why);
    failed_ = true;
    return cut_;
  }

  // Reads microseconds with up to three decimals, which are nanoseconds: "12.5" gives us = 12 and,
  // padded to "500", ns = 500, so 12500 ns. `*at` is written only on success.
  static bool ParseTime(std::string_view text, pc::Time* at) {
    size_t dot = text.find('.');
    std::string_view whole = text.substr(0, dot);
    std::string_view part = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    // Fifteen digits of microseconds stay below 10^18 ns after the multiplication, which fits in
    // 64 signed bits; a few more digits could overflow.
    if (whole.empty() || whole.size() > 15 || part.size() > 3) return false;
    if (dot != std::string_view::npos && part.empty()) return false;
    int64_t us = 0, ns = 0;
    for (char c : whole) {
      if (c < '0' || c > '9') return false;
      us = us * 10 + (c - '0');
    }
    for (size_t i = 0; i < 3; i++) {
      char c = i < part.size() ? part[i] : '0';
      if (c < '0' || c > '9') return false;
      ns = ns * 10 + (c - '0');
    }
    *at = pc::Nanoseconds(us * 1000 + ns);
    return true;
  }

  // Undoes EscapeTraceBytes, appending byte by byte so that what came before a failure is kept. On
  // success the position is just behind the closing quote, where Parse expects the line to end.
  bool Bytes(std::string* bytes, std::string* reason) {
    if (AtEnd() || text_[pos_] != '"') return Fail(reason, "expected the bytes in double quotes");
    pos_++;
    while (pos_ < text_.size()) {
      char c = text_[pos_++];
      if (c == '"') return true;
      if (c != '\\') {
        if (static_cast<unsigned char>(c) < ' ' || static_cast<unsigned char>(c) > '~') {
          return Fail(reason, "a byte that is not printable must be escaped");
        }
        *bytes += c;
        continue;
      }
      // A backslash as the last character has nothing to escape, so it ends up as a missing
      // closing quote.
      if (pos_ >= text_.size()) break;
      char e = text_[pos_++];
      switch (e) {
        case 'r': *bytes += '\r'; break;
        case 'n': *bytes += '\n'; break;
        case 't': *bytes += '\t'; break;
        case '\\': *bytes += '\\'; break;
        case '"': *bytes += '"'; break;
        case 'x': {
          // Both digits must be there before either is read. Half an escape, such as \x4 at the
          // end of a cut line, adds no byte.
          if (pos_ + 2 > text_.size()) {
            pos_ = text_.size();
            return Fail(reason, "expected two hexadecimal digits after \\x");
          }
          int hi = HexDigitAnyCase(text_[pos_]), lo = HexDigitAnyCase(text_[pos_ + 1]);
          if (hi < 0 || lo < 0) return Fail(reason, "expected two hexadecimal digits after \\x");
          *bytes += static_cast<char>(hi * 16 + lo);
          pos_ += 2;
          break;
        }
        default: return Fail(reason, "unknown escape " + Escaped(std::string("\\") + e));
      }
    }
    return Fail(reason, "the bytes have no closing quote");
  }

  // Reads a speed and a format into the settings of the UART: "9600 7E1" gives baud 9600 and an
  // lcr of 2 with the even parity bit. Both fields are set only once everything has been checked.
  bool LineFormat(pc::LineSettings* line, std::string* reason) {
    std::string_view speed = Word();
    std::string_view format = Word();
    uint64_t baud = 0;
    // Seven digits at most keep the speed below ten million, so the cast to 32 bits further down
    // loses nothing.
    if (speed.empty() || speed.size() > 7) return Fail(reason, "expected a line speed");
    for (char c : speed) {
      if (c < '0' || c > '9') return Fail(reason, "expected a line speed");
      baud = baud * 10 + static_cast<uint64_t>(c - '0');
    }
    if (format.size() != 3 || format[0] < '5' || format[0] > '8' || (format[2] != '1' && format[2] != '2')) {
      return Fail(reason, "expected a format such as 8N1");
    }
    // The two low bits of the line control register hold the word length less five, so '8' becomes
    // 3.
    uint8_t lcr = static_cast<uint8_t>(format[0] - '5');
    if (format[2] == '2') lcr |= pc::Lcr::TwoStop;
    switch (format[1]) {
      case 'N': break;
      case 'O': lcr |= pc::Lcr::ParityOdd; break;
      case 'E': lcr |= pc::Lcr::ParityEven; break;
      case 'M': lcr |= pc::Lcr::ParityMark; break;
      case 'S': lcr |= pc::Lcr::ParitySpace; break;
      default: return Fail(reason, "expected a format such as 8N1");
    }
    line->baud = static_cast<uint32_t>(baud);
    line->lcr = lcr;
    return true;
  }

  bool Modem(uint8_t* mcr, std::string* reason) {
    *mcr = 0;
    std::string_view first = Word();
    // "none" counts only when it stands alone; beside other names it is refused as an unknown
    // line.
    if (first == "none" && AtEnd()) return true;
    for (std::string_view name = first;; name = Word()) {
      bool known = false;
      for (const ModemBit& m : kModemBits) {
        if (name == m.name) {
          *mcr |= m.bit;
          known = true;
        }
      }
      if (!known) return Fail(reason, "unknown modem line " + Quoted(name));
      // The end is tested after a name, so at least one is required. A single blank after the last
      // name is harmless, because Word has already skipped it.
      if (AtEnd()) return true;
    }
  }

  std::string_view text_;
  bool cut_;
  bool failed_ = false;
  size_t pos_ = 0;
};

}  // namespace

// The quote and the backslash are printable but have a meaning inside the quoted bytes, so they
// are handled before the range test. Other bytes outside blank to tilde become four characters,
// 0x80 for instance \x80, which keeps the trace plain ASCII on one line.
std::string EscapeTraceByte(uint8_t byte) {
  switch (byte) {
    case '\r': return "\\r";
    case '\n': return "\\n";
    case '\t': return "\\t";
    case '\\': return "\\\\";
    case '"': return "\\\"";
    default: break;
  }
  if (byte >= ' ' && byte <= '~') return std::string(1, static_cast<char>(byte));
  return {'\\', 'x', HexDigitOf(byte >> 4), HexDigitOf(byte)};
}

std::string EscapeTraceBytes(std::string_view bytes) {
  std::string out;
  for (char c : bytes) out += EscapeTraceByte(static_cast<uint8_t>(c));
  return out;
}

// Writes the stamp, the port name and a blank, ready for the kind of event. A time of 12500 ns is
// written as 12.500, padded on the left to align the columns; Parse skips that padding. `com` must
// be 0 or 1, as it indexes the names unchecked.
std::string TraceEventStart(pc::Time at, int com) {
  char stamp[40];
  std::snprintf(stamp, sizeof stamp, "%11lld.%03lld ", static_cast<long long>(at.ns / 1000),
                static_cast<long long>(at.ns % 1000));
  return std::string(stamp) + kComNames[com] + " ";
}

std::string FormatLineFormat(const pc::LineSettings& line) {
  FrameFormat f = FrameFormat::FromLine(line);
  // Indexed by the parity value of FrameFormat, so the letters must stay in the order of that
  // enumeration.
  static constexpr char kParity[] = {'N', 'O', 'E', 'M', 'S'};
  return std::to_string(line.baud) + " " + static_cast<char>('0' + f.data_bits) + kParity[static_cast<int>(f.parity)] +
         static_cast<char>('0' + f.stop_bits);
}

std::string FormatModemLines(uint8_t mcr) {
  std::string out;
  for (const ModemBit& m : kModemBits) {
    // Bits without an entry in the table are left out of the text, so they do not survive writing
    // and reading back.
    if (!(mcr & m.bit)) continue;
    if (!out.empty()) out += ' ';
    out += m.name;
  }
  return out.empty() ? "none" : out;
}

bool IsTrace(std::string_view text) {
  if (!text.starts_with(kTraceMagic)) return false;
  std::string_view rest = text.substr(kTraceMagic.size());
  // The magic text must fill the whole first line; a longer line that merely begins with it is
  // refused.
  return rest.empty() || rest[0] == '\n' || rest[0] == '\r';
}

// The trace is emptied first. On a failure it keeps the header and the events read before the bad
// line, so the caller must go by the result.
bool ParseTrace(std::string_view text, const std::string& file_name, Trace* trace, std::string* error) {
  const std::string name = QuotedIfNeeded(file_name);
  *trace = Trace{};
  if (!IsTrace(text)) {
    *error = name + ":1: not a trace (its first line is not \"" + std::string(kTraceMagic) + "\")";
    return false;
  }
  size_t pos = 0;
  int number = 0;
  bool in_header = true;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    bool cut = end == std::string_view::npos;
    if (cut) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    // For a cut line this goes one past the end of the text, which ends the loop.
    pos = end + 1;
    number++;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (number == 1) continue;
    if (line.empty()) continue;
    if (line[0] == '#') {
      // Comments before the first event are the header, stored without the '#' and one blank after
      // it. Later ones are skipped; empty lines do not end the header.
      if (in_header) {
        line.remove_prefix(1);
        if (!line.empty() && line[0] == ' ') line.remove_prefix(1);
        trace->header.emplace_back(line);
      }
      continue;
    }
    in_header = false;
    TraceEvent event;
    bool complete = false;
    std::string reason;
    EventParser parser(line, cut);
    if (!parser.Parse(&event, &complete, &reason)) {
      *error = name + ":" + std::to_string(number) + ": " + reason;
      return false;
    }
    bool has_bytes = (event.kind == TraceKind::kFromPc || event.kind == TraceKind::kToPc) && !event.bytes.empty();
    if (!complete && !has_bytes) continue;  // cut before any of its bytes
    // Equal times are allowed, so events of the same moment keep the order of their lines.
    if (!trace->events.empty() && event.at < trace->events.back().at) {
      *error = name + ":" + std::to_string(number) + ": the time goes back";
      return false;
    }
    trace->events.push_back(std::move(event));
  }
  return true;
}

}  // namespace devices
