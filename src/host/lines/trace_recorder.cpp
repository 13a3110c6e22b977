#include "host/lines/trace_recorder.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "app/app.h"
#include "base/quote.h"
#include "devices/serial_trace.h"

namespace host {

namespace {
// What of the line control register says the character format; the modem outputs.
constexpr uint8_t kLcrFormat = pc::Lcr::WordLengthMask | pc::Lcr::TwoStop | pc::Lcr::ParitySpace;
constexpr uint8_t kMcrLines = pc::Mcr::Dtr | pc::Mcr::Rts | pc::Mcr::Out1 | pc::Mcr::Out2 | pc::Mcr::Loop;
}  // namespace

class TraceRecorder::Line : public pc::SerialTap {
 public:
  Line(TraceRecorder& recorder, pc::Uart8250& uart, int com)
      : recorder_(recorder), uart_(uart), com_(com), line_(uart.Line()), shown_(line_) {
    uart_.Tap(this);
  }
  ~Line() override { Detach(); }
  void Detach() {
    if (uart_.tap() == this) uart_.Tap(nullptr);
  }
  int com() const { return com_; }

  void Plugged(pc::Time at, bool plugged) override { recorder_.Event(at, com_, plugged ? "open" : "close"); }

  void FromPc(pc::Time at, uint8_t byte) override {
    // Back to back on the wire, or nearly: a program on the real clock that waits a
    // moment for the holding register leaves the line idle for a fraction of a
    // character now and then, which is no new burst to a reader.
    pc::Time char_time = pc::CharTime(line_);
    bool continues = last_from_pc_ != pc::kNever && at - last_from_pc_ <= char_time + pc::Time{char_time.ns / 2};
    last_from_pc_ = at;
    recorder_.Bytes(*this, Direction::kFromPc, at, byte, continues);
  }

  void ToPc(pc::Time at, uint8_t byte) override {
    // Queued before the byte ahead of it had arrived, it waited for it: the UART paces
    // the rest of the burst, so its times follow from the first. A device of this
    // computer hands its bytes over as they come off its own line, each a moment after
    // the one before has arrived: still the same burst.
    pc::Time char_time = pc::CharTime(line_);
    bool continues = at <= to_pc_arrives_ + pc::Time{char_time.ns / 2};
    to_pc_arrives_ = std::max(at, to_pc_arrives_) + char_time;
    recorder_.Bytes(*this, Direction::kToPc, at, byte, continues);
  }

  void LineChanged(pc::Time at, const pc::LineSettings& line) override {
    line_ = line;
    // The divisor is programmed a byte at a time with the latch open; the speed and
    // format that count are the ones in force once it is closed again.
    if (!(line.lcr & pc::Lcr::Dlab) &&
        (line.baud != shown_.baud || (line.lcr & kLcrFormat) != (shown_.lcr & kLcrFormat))) {
      recorder_.Event(at, com_, "line " + devices::FormatLineFormat(line));
      shown_.baud = line.baud;
      shown_.lcr = static_cast<uint8_t>((shown_.lcr & ~kLcrFormat) | (line.lcr & kLcrFormat));
    }
    if ((line.lcr ^ shown_.lcr) & pc::Lcr::Break) {
      recorder_.Event(at, com_, (line.lcr & pc::Lcr::Break) ? "break on" : "break off");
      shown_.lcr ^= pc::Lcr::Break;
    }
    if ((line.mcr ^ shown_.mcr) & kMcrLines) {
      recorder_.Event(at, com_, "modem " + devices::FormatModemLines(line.mcr & kMcrLines));
      shown_.mcr = line.mcr;
    }
  }

 private:
  TraceRecorder& recorder_;
  pc::Uart8250& uart_;
  int com_;
  pc::LineSettings line_;   // as the UART has it now
  pc::LineSettings shown_;  // as the trace last said
  pc::Time last_from_pc_ = pc::kNever;
  pc::Time to_pc_arrives_{-1};
};

TraceRecorder::TraceRecorder(Sink sink) : sink_(std::move(sink)) {}

TraceRecorder::~TraceRecorder() { Finish(); }

void TraceRecorder::Header(const std::vector<std::string>& lines) {
  std::string text = std::string(devices::kTraceMagic) + "\n";
  for (const std::string& l : lines) text += "# " + l + "\n";
  sink_(text);
}

void TraceRecorder::Watch(pc::Uart8250& uart, int com) {
  lines_.push_back(std::make_unique<Line>(*this, uart, com));
  if (uart.device()) lines_.back()->Plugged(pc::Time{}, true);
}

void TraceRecorder::Finish() {
  EndBurst();
  for (auto& line : lines_) line->Detach();
  lines_.clear();
}

void TraceRecorder::EndBurst() {
  if (burst_ != Direction::kNone) sink_("\"\n");
  burst_ = Direction::kNone;
  burst_com_ = -1;
}

void TraceRecorder::Event(pc::Time at, int com, std::string_view words) {
  EndBurst();
  sink_(devices::TraceEventStart(at, com) + std::string(words) + "\n");
}

void TraceRecorder::Bytes(Line& line, Direction direction, pc::Time at, uint8_t byte, bool continues) {
  if (continues && burst_ == direction && burst_com_ == line.com()) {
    sink_(devices::EscapeTraceByte(byte));
    return;
  }
  EndBurst();
  burst_ = direction;
  burst_com_ = line.com();
  sink_(devices::TraceEventStart(at, line.com()) + (direction == Direction::kFromPc ? "tx \"" : "rx \"") +
        devices::EscapeTraceByte(byte));
}

std::vector<std::string> TraceHeader(const Wiring& wiring, const std::vector<std::string>& args,
                                     const std::vector<std::string>& found, long long unix_time) {
  char date[40] = "";
  std::time_t t = static_cast<std::time_t>(unix_time);
  std::tm utc{};
  if (gmtime_r(&t, &utc)) std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S UTC", &utc);
  std::vector<std::string> lines = {
      std::string("version: ") + kVersionLine,
      std::string("date: ") + date,
      std::string("clock: ") + (wiring.clock == PosixHost::Clock::kReal ? "real" : "virtual"),
  };
  // A replay goes as the session went only with the same options.
  std::string options = "options:";
  for (const std::string& a : args) options += " " + QuotedIfNeeded(a);
  lines.push_back(options);
  // One line each whatever the values hold: a line end in one would end the header.
  for (int com = 0; com < 2; com++) {
    const LineWiring& line = wiring.com[com];
    std::string says = "COM" + std::to_string(com + 1) + ": " + QuotedIfNeeded(line.value);
    if (line.kind == LineKind::kBuiltin && line.builtin == "elm" && !wiring.car.empty()) {
      says += " (QUIVELAN_CAR=" + QuotedIfNeeded(wiring.car) + ")";
    }
    lines.push_back(says);
  }
  for (const std::string& f : found) lines.push_back("found: " + Escaped(f));
  lines.push_back("times in microseconds since the start; tx: from the PC, rx: to the PC");
  return lines;
}

bool RunTrace::Open(const Wiring& wiring, std::string* error) {
  if (wiring.trace.empty()) return true;
  path_ = wiring.trace;
  std::string reason;
  // Recording a replay into the trace it plays would empty the trace first.
  struct stat trace {
  }, car{};
  if (!wiring.car.empty() && ::stat(path_.c_str(), &trace) == 0 && ::stat(wiring.car.c_str(), &car) == 0 &&
      trace.st_dev == car.st_dev && trace.st_ino == car.st_ino) {
    *error = "QUIVELAN_TRACE=" + QuotedIfNeeded(path_) + ": the same file as QUIVELAN_CAR";
    return false;
  }
  file_ = TraceFile::Create(path_, &reason);
  if (!file_) {
    *error = "QUIVELAN_TRACE=" + QuotedIfNeeded(path_) + ": " + reason;
    return false;
  }
  return true;
}

void RunTrace::Start(const Wiring& wiring, const std::vector<std::string>& found, pc::Machine& machine,
                     PosixHost& host) {
  if (!file_) return;
  // The host outlives the trace: it must find the file gone rather than use it.
  host.AddRefresh([file = std::weak_ptr<TraceFile>(file_)] {
    if (auto f = file.lock()) f->Flush();
  });
  // On the real clock each burst goes out once it is over: a killed run leaves all but
  // the one under way. A headless run never waits for time to pass and writes in
  // pieces of a few kilobytes, and whatever is held when it ends.
  file_->HoldWholeLines(!host.RealTime());
  recorder_ = std::make_unique<TraceRecorder>([this](std::string_view text) { file_->Write(text); });
  recorder_->Header(TraceHeader(wiring, machine.config().args, found, static_cast<long long>(std::time(nullptr))));
  for (int com = 0; com < 2; com++) recorder_->Watch(machine.uart(com), com);
}

void RunTrace::Finish(const char* program) {
  if (recorder_) recorder_->Finish();
  recorder_.reset();
  if (file_) file_->Flush();
  if (file_ && !file_->error().empty()) {
    std::fprintf(stderr, "%s: QUIVELAN_TRACE=%s: %s; the trace is cut short\n", program, QuotedIfNeeded(path_).c_str(),
                 file_->error().c_str());
  }
  file_.reset();
}

}  // namespace host
