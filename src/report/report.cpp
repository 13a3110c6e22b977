#include "report/report.h"

#include "base/globals.h"
#include "base/settings.h"
#include "elm/link.h"
#include "pc/api.h"
#include "report/describe.h"
#include "report/print.h"
#include "report/read.h"
#include "serial/serial.h"

namespace {

// The exit codes: the report was read, no adapter answered, the command line was wrong.
constexpr uint16_t kRead = 0;
constexpr uint16_t kNoAdapter = 1;
constexpr uint16_t kUsage = 2;

QV_GLOBAL bool PortOpen;
QV_GLOBAL bool AsJson;
QV_GLOBAL bool ClearAfter;
QV_GLOBAL bool ClearWithoutAsking;

void ClosePort() {
  if (!PortOpen) return;
  PortOpen = false;
  SerialClose(ElmPort);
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
      " QUIVELAN-REPORT --describe CODE... [--json]",
      "  --json      The report as one JSON document (fields: man quivelan-report).",
      "  --clear     After the report, clear the stored codes and read the status",
      "                again. On a terminal it asks first; only Y clears.",
      "  --describe  What each CODE means, without adapter or car; --json: an array.",
      "  --yes       Clear without asking; without a terminal --clear needs it.",
      "  /COM2       Elm32x device is connected to COM2.  Default: COM1",
      "  /?          Displays this help screen.",
      "",
      " Exit code 0: the report was read; 1: no adapter answered; 2: a wrong option.",
  };
  for (const char* line : kHelp) pc::ConsoleWriteLn(line);
}

[[noreturn]] void Usage(const Str255& problem) {
  pc::ErrorWriteLn(Str255("quivelan-report: ") + problem + "; quivelan-report /? lists the options");
  pc::Halt(kUsage);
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
    } else {
      Usage(Str255("unknown option \"") + arg + "\"");
    }
  }
  if (ClearWithoutAsking && !ClearAfter) Usage("--yes goes with --clear");
  if (ClearAfter && !ClearWithoutAsking && !pc::InputIsConsole())
    Usage("--clear asks first, and nobody can answer without a terminal: add --yes to clear all the same");
  return true;
}

// On a terminal: the question, and a key for the answer; anything but Y is no.
bool ClearConfirmed() {
  if (ClearWithoutAsking) return true;
  Str255 question = "Clear the stored codes and freeze frames of every unit? [y/N] ";
  // The JSON document stays whole on standard output.
  if (AsJson) {
    pc::ErrorWriteLn(question);
  } else {
    pc::ConsoleWriteLn();
    pc::ConsoleWrite(question);
  }
  uint8_t key = pc::ReadKey();
  if (key == 0) pc::ReadKey();  // an extended key: no
  bool yes = key == 'y' || key == 'Y';
  if (!AsJson) pc::ConsoleWriteLn(yes ? "y" : "n");
  return yes;
}

}  // namespace

void ReportMain() {
  pc::AddExitProc(ClosePort);
  ElmPort = 0;
  DebugMode = false;
  if (DescribeAsked()) DescribeCodes();
  if (!ReadOptions()) {
    PrintHelp();
    pc::Halt(kRead);
  }

  SerialOpen(ElmPort, kBaud9600, kParityNone, kDataBits8, kStopBits1, kFlowNone);
  PortOpen = true;
  // Standard output is the report alone, so that a JSON document stays one.
  WarningsOnError = true;
  if (!DetectInterface()) {
    pc::ErrorWriteLn(Str255("quivelan-report: no Elm32x device answered on COM") + IntToStr(ElmPort + 1));
    ClosePort();
    pc::Halt(kNoAdapter);
  }
  ReadAdapter();
  ReadCar();
  if (!AsJson) PrintTextReport();
  if (ClearAfter) {
    if (ClearConfirmed()) {
      ClearStoredCodes();
    } else {
      Report.clear.outcome = Outcome::kNotAsked;
      Report.clear.message = "Not cleared: the question was answered no.";
      Report.status_after_clear = Report.clear;
    }
    if (!AsJson) PrintTextClear();
  }
  RestoreAdapter();
  if (AsJson) PrintJsonReport(ClearAfter);
  ClosePort();
  pc::Halt(kRead);
}
