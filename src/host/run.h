// One run of the program on the real computer: the machine built from the wiring of
// the environment, the program run on it to its end, everything put back.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host/wiring.h"

namespace host {

// Exit code of a run that the wiring refused before the program started.
constexpr int kWiringRefused = 2;
// Exit code of a run whose standard output was a pipe that its reader closed, as a
// filter killed by SIGPIPE would end.
constexpr int kReaderGone = 128 + 13;

using ProgramEntry = void (*)();

// Runs `program` with the DOS command line `args` on the machine `env` describes, and
// returns its exit code. Every way out (the program's end, a run-time error, a stop
// signal) runs its exit procedures and puts the host's devices back as they were.
// `waits_for_keys`: without a terminal, a program that waits for keys nobody can press
// is ended five seconds (of its time) after its script; one that reads none runs to its end.
int RunProgram(const std::vector<std::string>& args, const Environment& env, ProgramEntry program,
               bool waits_for_keys = true);

// Text of the Linux options on standard output; its exit code. A reader that has gone
// (`| head -1`) ends it quietly, as it would end any filter; a device that takes
// nothing more (/dev/full) is said.
int PrintOut(std::string_view text);

// The process: the program itself, on the process's command line and environment.
int RunQuivelan(int argc, char** argv);

}  // namespace host
