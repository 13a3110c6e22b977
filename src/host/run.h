// One run of the program on the real computer: the machine built from the wiring of
// the environment, the program run on it to its end, everything put back.
#pragma once

#include <string>
#include <vector>

#include "host/wiring.h"

namespace host {

// Exit code of a run that the wiring refused before the program started.
constexpr int kWiringRefused = 2;
// Exit code of a run whose standard output was a pipe that its reader closed, as a
// filter killed by SIGPIPE would end.
constexpr int kReaderGone = 128 + 13;

using ProgramEntry = void (*)();

// What tells the programs of the family apart at their start and end.
struct ProgramInfo {
  const char* name = "quivelan";  // the start of each of its messages
  // Without a terminal, a program that waits for keys nobody can press is ended five
  // seconds (of its time) after its script; one that reads none runs to its end.
  bool waits_for_keys = true;
  // The exit code when the adapter's line cannot be had (a device that is not there, a
  // refused connection), and what goes on standard output then (a script's document:
  // from the command line and the reason), or null.
  int no_adapter = kWiringRefused;
  std::string (*no_adapter_output)(const std::vector<std::string>& args, const std::string& why) = nullptr;
  // A line on standard error before the start, at a terminal, when the car is the
  // built-in simulated one.
  bool says_simulated_car = false;
  // While it waits long for the chip's answer (a bus searched), a line of progress on
  // standard error, when that is a terminal (host/lines/search_progress.h).
  bool shows_progress = false;
  DeviceRoots roots;  // where this computer's serial devices are looked for
};

// Runs `program` with the DOS command line `args` on the machine `env` describes, and
// returns its exit code. Every way out (the program's end, a run-time error, a stop
// signal) runs its exit procedures and puts the host's devices back as they were.
// `waits_for_keys`: without a terminal, a program that waits for keys nobody can press
// is ended five seconds (of its time) after its script; one that reads none runs to its end.
// `roots`: where this computer's serial devices are looked for.
int RunProgram(const std::vector<std::string>& args, const Environment& env, ProgramEntry program,
               bool waits_for_keys = true, const DeviceRoots& roots = {});
int RunProgram(const std::vector<std::string>& args, const Environment& env, ProgramEntry program,
               const ProgramInfo& info);

// The process: the program itself, on the process's command line and environment.
int RunQuivelan(int argc, char** argv);
// Another program of the family on the same machine, whose own options start with "--"
// too (it says which it does not know) and which, asking nothing without a terminal,
// runs to its end there however long the car takes.
struct Companion {
  const char* name;  // "quivelan-report": its manual page, the prefix of the host's lines
  ProgramEntry entry;
  const char* version_line;  // what --version prints
  // As in ProgramInfo: the exit code and the output where the adapter's line cannot be had.
  int no_adapter = kWiringRefused;
  std::string (*no_adapter_output)(const std::vector<std::string>& args, const std::string& why) = nullptr;
};
int RunCompanion(int argc, char** argv, const Companion& companion);

}  // namespace host
