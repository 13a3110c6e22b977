#include "report/report.h"

#include "base/globals.h"
#include "base/quote.h"
#include "base/settings.h"
#include "elm/link.h"
#include "pc/api.h"
#include "report/describe.h"
#include "report/history.h"
#include "report/print.h"
#include "report/read.h"
#include "serial/serial.h"

namespace {

QV_GLOBAL bool PortOpen;
QV_GLOBAL bool AsJson;
QV_GLOBAL bool ClearAfter;
QV_GLOBAL bool SaveAsked;
QV_GLOBAL bool HistoryAsked;
QV_GLOBAL Str255 HistoryVin;
QV_GLOBAL bool ClearWithoutAsking;

// How far the run has come, for what its end must say: a report that could not be
// written whole, or a clear that may have happened although nothing said so.
enum class Stage : uint8_t {
  kReading,      // nothing written yet
  kWriting,      // the report on its way out
  kWritten,      // the report whole in its file or pipe
  kClearSent,    // "04" may have gone out; the car's answer not yet said
  kClearWriting  // the clear's outcome on its way out
};
QV_GLOBAL Stage RunStage;

// Runs both by direct call and as the exit procedure; PortOpen makes the second run do nothing.
void ClosePort() {
  if (!PortOpen) return;
  PortOpen = false;
  SerialClose(ElmPort);
}

// A stop signal ends the run as 128 and its number; a full disk or a closed pipe,
// as a run-time error or the reader's going.
bool OutputFailed(int code) { return code != 0 && (code < 128 || code == 141); }

// Every way out: the port closed, and what the script cannot tell from the rest.
void AtExit() {
  ClosePort();
  const int code = pc::ExitCode();
  if (RunStage == Stage::kClearSent || (RunStage == Stage::kClearWriting && code != kReportRead)) {
    pc::ErrorWriteLn("quivelan-report: stopped after \"04\" was sent: the car may have been cleared");
    if (RunStage == Stage::kClearWriting && OutputFailed(code)) pc::Halt(kReportNotWritten);
    return;
  }
  if (RunStage != Stage::kWriting || !OutputFailed(code)) return;
  // A pipe whose reader had enough ends quietly, as a filter does, when nothing more
  // was to follow.
  if (code == 141 && !ClearAfter) return;
  pc::ErrorWriteLn(ClearAfter ? "quivelan-report: the report could not be written whole, so the car was not cleared"
                              : "quivelan-report: the report could not be written whole");
  pc::Halt(kReportNotWritten);
}

void PrintHelp() {
  static const char* const kHelp[] = {
      "",
      "Quivelan report V0.96",
      " The whole car in one report, read through an Elm32x device: the adapter,",
      " each unit's lamp, readiness monitors, stored, pending and permanent codes,",
      " the freeze frame and the VIN.",
      "",
      " QUIVELAN-REPORT [--json] [--clear [--yes]] [/COM2] [/?]",
      " QUIVELAN-REPORT --history [VIN] [--json]",
      " QUIVELAN-REPORT --describe CODE... [--json]",
      "  --json      The report as one JSON document (fields: man quivelan-report).",
      "  --clear     After the report, clear the stored codes and read the status",
      "                again. On a terminal it asks first; only Y clears.",
      "  --describe  What each CODE means, without adapter or car; --json: an array.",
      "  --yes       Clear without asking; without a terminal --clear needs it.",
      "  --save      Keep the report in the car's history (and with --clear the status",
      "                after it too).",
      "  --history [VIN]  The saved reports of every car, or of one, oldest first.",
      "  /COM2       Elm32x device is connected to COM2.  Default: COM1",
      "  /?          Displays this help screen.",
      "",
      " Exit code 0: all was read (and cleared, with --clear); 1: no adapter;",
      "  2: a wrong option; 3: part of the report could not be read;",
      "  4: not cleared, or the status after it does not show it;",
      "  5: the report could not be written (nothing cleared).",
  };
  for (const char* line : kHelp) pc::ConsoleWriteLn(line);
}

[[noreturn]] void Usage(const Str255& problem) {
  pc::ErrorWriteLn(Str255("quivelan-report: ") + problem + "; quivelan-report /? lists the options");
  pc::Halt(kReportUsage);
}

// Reads the options; false when the help screen was asked for.
bool ReadOptions() {
  for (int i = 1; i <= pc::ParamCount(); i++) {
    Str255 arg = pc::ParamStr(i);
    Str255 upper = UpperCase(arg);
    if (arg == Str255("/?") || arg == Str255("?") || arg == Str255("-?")) return false;
    if (upper == Str255("/COM2")) {
      ElmPort = 1;
    } else if (arg == Str255("--json")) {
      AsJson = true;
    } else if (arg == Str255("--clear")) {
      ClearAfter = true;
    } else if (arg == Str255("--yes")) {
      ClearWithoutAsking = true;
    } else if (arg == Str255("--save")) {
      SaveAsked = true;
    } else if (arg == Str255("--history")) {
      HistoryAsked = true;
      // One car's, when a VIN follows.
      Str255 next = i < pc::ParamCount() ? pc::ParamStr(i + 1) : Str255();
      if (!next.Empty() && next[1] != '-' && next[1] != '/') HistoryVin = pc::ParamStr(++i);
    } else {
      // Quoted: the bytes of a command line reach the terminal, and could drive it.
      Usage(Str255("unknown option ") + Str255(Quoted(arg.ToStd(), '"')));
    }
  }
  if (ClearWithoutAsking && !ClearAfter) Usage("--yes goes with --clear");
  if (HistoryAsked && (ClearAfter || SaveAsked)) Usage("--history reads the saved reports; it goes with --json only");
  if (ClearAfter && !ClearWithoutAsking && !pc::InputIsConsole())
    Usage("--clear asks first, and nobody can answer without a terminal: add --yes to clear all the same");
  return true;
}

// On a terminal: the question, and a key typed after it for the answer; anything but
// Y is no. Where standard output is not read at the terminal (a JSON document, a file),
// question and answer go to standard error.
bool ClearConfirmed() {
  if (ClearWithoutAsking) return true;
  Str255 question = "Clear the stored codes and freeze frames of every unit? [y/N] ";
  const bool aside = AsJson || !pc::OutputIsConsole();
  if (aside) {
    pc::ErrorWrite(question);
  } else {
    pc::ConsoleWriteLn();
    pc::ConsoleWrite(question);
  }
  // A key typed before the question was seen is no answer to it.
  pc::FlushKeyboard();
  uint8_t key = pc::ReadKey();
  if (key == 0) pc::ReadKey();  // an extended key: no
  bool yes = key == 'y' || key == 'Y';
  if (aside) {
    pc::ErrorWriteLn(yes ? "y" : "n");
  } else {
    pc::ConsoleWriteLn(yes ? "y" : "n");
  }
  return yes;
}

// The report is in its file, or the run ends here, before anything is cleared.
void Commit() {
  if (pc::CommitConsole() != 0) pc::Halt(kReportNotWritten);
}

// The status read after "04" shows every unit without a stored code.
bool ClearShown() {
  if (Report.clear.outcome != Outcome::kRead || Report.status_after_clear.outcome != Outcome::kRead) return false;
  for (int i = 0; i < Report.unit_count; i++) {
    const UnitReport& u = Report.units[i];
    if (u.status_after_clear.outcome != Outcome::kRead || u.count_after_clear != 0) return false;
  }
  return true;
}

// Where no adapter answered, the one document, a line at a time.
void PrintJsonNoAdapter(const Str255& why) {
  const std::string document = NoAdapterDocument(why.ToStd());
  size_t start = 0;
  for (size_t end = document.find('\n'); end != std::string::npos; end = document.find('\n', start)) {
    pc::ConsoleWriteLn(Str255(document.substr(start, end - start)));
    start = end + 1;
  }
}

// The report, or the status after the clear, in the history; what went wrong said on
// standard error, the report already written.
bool Saved(bool after_clear) {
  std::string json, error;
  KeepJson(&json);
  if (after_clear) {
    PrintJsonClear();
  } else {
    PrintJsonReport();
  }
  KeepJson(nullptr);
  if (SaveReport(after_clear, json, &error)) return true;
  pc::ErrorWriteLn(Str255("quivelan-report: ") + Str255(error));
  return false;
}

[[noreturn]] void ShowHistory() {
  std::string error;
  if (!PrintHistory(HistoryVin.ToStd(), AsJson, &error)) {
    pc::ErrorWriteLn(Str255("quivelan-report: ") + Str255(error));
    pc::Halt(kReportNotSaved);
  }
  if (pc::CommitConsole() != 0) pc::Halt(kReportNotWritten);
  pc::Halt(kReportRead);
}

}  // namespace

std::string NoAdapterDocument(const std::string& why) {
  return std::string("{\n  \"report\": \"quivelan-report\", \"version\": \"0.96\",\n  \"adapter\": null, ") +
         "\"error\": " + JsonString(Str255(why)).ToStd() + "\n}\n";
}

void ReportMain() {
  pc::AddExitProc(AtExit);
  ElmPort = 0;
  DebugMode = false;
  RunStage = Stage::kReading;
  if (DescribeAsked()) DescribeCodes();
  if (!ReadOptions()) {
    PrintHelp();
    pc::Halt(kReportRead);
  }

  if (HistoryAsked) ShowHistory();
  SerialOpen(ElmPort, kBaud9600, kParityNone, kDataBits8, kStopBits1, kFlowNone);
  PortOpen = true;
  // Standard output is the report alone, so that a JSON document stays one.
  WarningsOnError = true;
  if (!DetectInterface()) {
    Str255 why = Str255("no Elm32x device answered on COM") + IntToStr(ElmPort + 1);
    pc::ErrorWriteLn(Str255("quivelan-report: ") + why);
    if (AsJson) PrintJsonNoAdapter(why);
    ClosePort();
    pc::Halt(kReportNoAdapter);
  }
  ReadAdapter();
  ReadCar();
  const bool all_read = !AnythingUnread();
  // The car before the clear is written whole, and is in its file, before "04" can
  // erase it: a report that cannot be written stops the run with the car as it was.
  RunStage = Stage::kWriting;
  if (AsJson) {
    PrintJsonReport();
  } else {
    PrintTextReport();
  }
  Commit();
  RunStage = Stage::kWritten;  // a stop at the question leaves the car as it was
  // Saved too before "04": a history that cannot keep the report leaves the car as it was.
  const bool saved = !SaveAsked || Saved(false);
  bool cleared = false;
  if (ClearAfter && !saved) pc::ErrorWriteLn("quivelan-report: not cleared, since the report could not be saved");
  if (ClearAfter && saved) {
    RunStage = Stage::kWriting;
    if (ClearConfirmed()) {
      RunStage = Stage::kClearSent;
      ClearStoredCodes();
      cleared = ClearShown();
      RunStage = Stage::kClearWriting;
    } else {
      Report.clear.outcome = Outcome::kNotAsked;
      Report.clear.message = "Not cleared: the question was answered no.";
      Report.status_after_clear = Report.clear;
    }
    if (AsJson) {
      PrintJsonClear();
    } else {
      PrintTextClear();
    }
    if (SaveAsked) Saved(true);
  }
  RestoreAdapter();
  Commit();
  RunStage = Stage::kWritten;
  ClosePort();
  if (!saved) pc::Halt(kReportNotSaved);
  if (ClearAfter && !cleared) pc::Halt(kReportNotCleared);
  pc::Halt(all_read ? kReportRead : kReportPartUnread);
}
