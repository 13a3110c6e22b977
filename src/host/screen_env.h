// The screen's part of the machine wiring from the environment:
//   QUIVELAN_VIDEO        vga (default), ega, cga or mda
//   QUIVELAN_SCRIPT       a file of scripted user actions (devices/input_script.h)
//   QUIVELAN_SCREEN_DUMP  a file that gets the final screen at exit (pc/screen_dump.h)
#pragma once

#include <memory>
#include <string>

#include "devices/input_script.h"
#include "host/wiring.h"
#include "pc/machine.h"

namespace host {

// The most a script file may hold: far more than any scenario's keys.
constexpr size_t kMaxScriptBytes = 1 << 20;

// The adapter named by QUIVELAN_VIDEO into `config`; false, and why, for a bad name.
bool VideoFromEnvironment(const Environment& env, pc::MachineConfig& config, std::string* error);

// What a run without a terminal, that nobody can answer, says to do instead: over ssh
// `ssh -t`, without the redirection, or quivelan-report for a report without a screen.
// Which of standard input and output is a terminal tells what went wrong.
std::string NoTerminalAdvice(bool input_is_terminal, bool output_is_terminal);

class ScreenEnvironment {
 public:
  // Starts QUIVELAN_SCRIPT's script, with `verbs` beside the runner's own. `headless`:
  // nothing else can type, so the run ends when the program is still running five
  // seconds after the script's end; without a script, saying what to do instead.
  ScreenEnvironment(pc::Machine& machine, const Environment& env, bool headless, devices::ScriptVerbs verbs = {});
  ~ScreenEnvironment();
  ScreenEnvironment(const ScreenEnvironment&) = delete;
  ScreenEnvironment& operator=(const ScreenEnvironment&) = delete;
  // False, with error(), when the script file cannot be read or the dump's place
  // cannot be written.
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }
  const devices::InputScript* script() const { return script_.get(); }
  // Writes QUIVELAN_SCREEN_DUMP, if set; false when the file cannot be written.
  bool AtExit();

 private:
  pc::Machine& m_;
  std::unique_ptr<devices::InputScript> script_;
  std::string dump_file_;
  int dump_fd_ = -1;
  std::string error_;
};

}  // namespace host
