#include "live/live.h"

#include "base/globals.h"
#include "base/hex.h"
#include "base/settings.h"
#include "elm/link.h"
#include "live/log.h"
#include "live/options.h"
#include "live/poll.h"
#include "live/table.h"
#include "pc/api.h"
#include "report/answers.h"
#include "serial/serial.h"

namespace {

// The exit codes: read until the end asked for, no adapter or it went away, a wrong
// command line.
constexpr uint16_t kRead = 0;
constexpr uint16_t kNoAdapter = 1;
constexpr uint16_t kUsage = 2;

QV_GLOBAL bool PortOpen;

void AtExit() {
  CloseLog();
  if (!PortOpen) return;
  PortOpen = false;
  SerialClose(ElmPort);
}

void PrintHelp() {
  static const char* const kHelp[] = {
      "",
      "Quivelan live V0.96",
      " The engine running: every standard value of service 01 the car has, read as fast",
      " as the line allows, as a table on a terminal or as a log.",
      "",
      " QUIVELAN-LIVE [--list] [--pids LIST] [--imperial] [--csv [FILE] | --json [FILE]]",
      "               [--for SECONDS] [/COM2] [/?]",
      " QUIVELAN-LIVE --plot LOG.csv",
      "  --list        The PIDs the car has: number, name, unit, the unit that answers.",
      "  --pids LIST   Those to read: 0C,0D or rpm,speed (names: --list). Default: the",
      "                  main values of what the car has.",
      "  --imperial    mph, F, psi, gallons in place of km/h, C, kPa, litres.",
      "  --csv [FILE]  A row a round, the time first; without a terminal on standard output.",
      "  --json [FILE] A JSON object a round, one to a line.",
      "  --for SECONDS End after that time; else q, Esc or Ctrl-C end it.",
      "  --plot LOG    An SVG chart of a CSV log on standard output.",
      "  /COM2         Elm32x device is connected to COM2.  Default: COM1",
      "  /?            Displays this help screen.",
      "",
      " Exit code 0: read until the end; 1: no adapter, or it went away; 2: a wrong option.",
  };
  for (const char* line : kHelp) pc::ConsoleWriteLn(line);
}

[[noreturn]] void Fail(uint16_t code, const std::string& problem) {
  pc::ErrorWriteLn(Str255("quivelan-live: ") + Str255(problem));
  if (code == kUsage) pc::ErrorWriteLn("quivelan-live /? lists the options");
  pc::Halt(code);
}

// Whether the chip at the line's speed ends an answer to ATI with its prompt within
// 300 ms: the speed is found before the reset, whose time-out would be said.
bool PromptComes() {
  while (SerialCharReady(ElmPort)) SerialReadChar(ElmPort);
  for (uint8_t c : {'A', 'T', 'I', '\r'}) SerialWriteChar(ElmPort, c);
  for (int waited = 0; waited < 300; waited += 10) {
    pc::Delay(10);
    while (SerialCharReady(ElmPort)) {
      if (SerialReadChar(ElmPort) == '>') return true;
    }
  }
  return false;
}

// At the usual speeds of adapters: 38400 baud first, then the design's 9600.
bool FindAdapter() {
  SerialOpen(ElmPort, kBaud38400, kParityNone, kDataBits8, kStopBits1, kFlowNone);
  PortOpen = true;
  if (!PromptComes()) {
    SerialClose(ElmPort);
    SerialOpen(ElmPort, kBaud9600, kParityNone, kDataBits8, kStopBits1, kFlowNone);
    // What the chip made of the bytes at the other speed ends here, and its answer is
    // let go, so that the reset is a line of its own.
    SerialWriteChar(ElmPort, 13);
    pc::Delay(300);
  }
  return DetectInterface();
}

// The adapter's identity and the car's protocol, for the table's top line.
std::string AdapterLine() {
  std::string line;
  if (SendCommand("ATI")) {
    Str255 first;
    int pos = 1;
    NextReplyLine(ElmReplyText, pos, first);
    line = first.ToStd();
  }
  bool automatic = false;
  int number = 0;
  if (Live.elm327 && SendCommand("ATDPN") && ReadProtocolNumber(ElmReply, automatic, number))
    line += std::string(", ") + ProtocolName(number);
  return line;
}

void PrintList() {
  for (int i = 0; i < obd::PidCount(); i++) {
    const obd::Pid& pid = obd::PidAt(i);
    int unit = UnitWith(pid.number);
    if (unit < 0) continue;
    for (int f = 0; f < pid.field_count; f++) {
      const obd::Field& field = pid.fields[f];
      std::string line = HexByte(pid.number).ToStd() + "  " + field.short_name;
      line += std::string(16 > line.size() ? 16 - line.size() : 1, ' ');
      line += field.name;
      line += std::string(64 > line.size() ? 64 - line.size() : 1, ' ');
      const char* unit_text = obd::UnitText(field.unit, false);
      line += std::string(*unit_text ? unit_text : "-") + "  " + Live.units[unit];
      pc::ConsoleWriteRecord(line + "\n");
    }
  }
}

}  // namespace

void LiveMain() {
  pc::AddExitProc(AtExit);
  Live = LiveCar{};
  ElmPort = 0;
  DebugMode = false;
  LiveOptions options;
  std::string problem;
  if (!ReadLiveOptions(options, problem)) Fail(kUsage, problem);
  if (options.help) {
    PrintHelp();
    pc::Halt(kRead);
  }
  ElmPort = options.port;
  // Standard output is the log alone.
  WarningsOnError = true;
  if (!FindAdapter()) Fail(kNoAdapter, "no Elm32x device answered on COM" + std::to_string(ElmPort + 1));
  if (!PrepareAdapter(problem) || !FindSupported(problem)) Fail(kNoAdapter, problem);
  if (options.list) {
    PrintList();
    RestoreAdapter();
    pc::Halt(kRead);
  }
  if (options.pid_count > 0) {
    Choose(options.pids, options.pid_count);
  } else {
    ChooseDefault();
  }
  if (Live.pid_count == 0)
    Fail(kNoAdapter, "the car has none of the PIDs asked for; quivelan-live --list shows its own");

  // A table on a terminal unless the log takes standard output; without one, a log there.
  bool log_to_console = options.file.empty() && (options.csv || options.json);
  bool table = pc::InputIsConsole() && !log_to_console;
  LogKind kind = options.json ? LogKind::kJson : LogKind::kCsv;
  if (!options.csv && !options.json && table) kind = LogKind::kNone;
  std::string adapter = table ? AdapterLine() : "";
  OpenLog(kind, options.file, options.imperial);
  if (table) OpenTable(adapter, options.imperial, options.file);

  const long start = Clock();
  long elapsed = 0;
  while (options.for_hundredths == 0 || elapsed < options.for_hundredths) {
    RoundEnd end = ReadRound(problem);
    long now = Clock();
    if (now < start) now += 24L * 3600 * 100;  // past midnight
    elapsed = now - start;
    if (end == RoundEnd::kLost) {
      PortOpen = false;  // nothing more goes to it, not even the settings back
      SerialClose(ElmPort);
      Fail(kNoAdapter, problem + "; the log holds every round read until then");
    }
    WriteLogRow(elapsed);
    if (table) {
      DrawTable(elapsed);
      if (TableQuitAsked()) break;
    }
  }
  RestoreAdapter();
  CloseLog();
  pc::Halt(kRead);
}
