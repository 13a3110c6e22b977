// A headless run's script: what the user does, one action a line, "<verb> <args...>",
// with blank lines and # comments. The runner is a device on the machine's clock, so a
// script by hand and a test take the same path.
//
// Arguments are separated by blanks; "double quotes" keep blanks in one argument, with
// \" and \\ inside them. The runner's own verbs:
//   wait MS                   the next action MS milliseconds later
//   key NAME                  one key: Enter Esc Up Down Left Right Home End PgUp PgDn
//                             Ins Del Tab Space Backspace F1-F10, or a single character
//   type TEXT...              each character of the arguments (joined by one blank) as
//                             a key; UTF-8, typed as its code-page character
//   wait-for TEXT [TIMEOUT]   until TEXT stands in one row of the 80x25 screen or of
//                             a built-in display the program writes to (/LCD); fails
//                             after TIMEOUT ms (5000)
//   dump FILE                 the screen, as pc/screen_dump.h describes, and such a
//                             display's rows after it (devices/lcd_text.h), into FILE
// Keys go into the BIOS keyboard buffer; when it is full the runner waits until the
// program has taken one. A failed action is reported on the host's error output and
// ends the run with exit code 255.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "pc/scheduler.h"
#include "pc/time.h"

namespace pc {
class Machine;
}

namespace devices {

// Carries out one action at the machine's present time; returns an error text, or
// empty. A verb may ask for the next action to wait by setting *wait_ns.
using ScriptVerb =
    std::function<std::string(pc::Machine& machine, const std::vector<std::string>& args, int64_t* wait_ns)>;

// Verbs beyond the runner's own, by name: what the devices of a run let a script do.
using ScriptVerbs = std::map<std::string, ScriptVerb>;

// Exit code of a run that a script ended.
inline constexpr int kScriptFailed = 255;

class InputScript {
 public:
  // Starts at the machine's present time. `name` is for messages; `verbs` are the
  // script's actions beyond the runner's own.
  InputScript(pc::Machine& machine, const std::string& text, std::string name = "script", ScriptVerbs verbs = {});
  ~InputScript();
  InputScript(const InputScript&) = delete;
  InputScript& operator=(const InputScript&) = delete;

  // A headless run has no other input: a program still running this long after the
  // script's last action would wait for ever, so the run is ended instead. `unanswered`:
  // what an empty script says then (what to do instead), in place of its name and
  // "nothing can answer the program".
  void EndRunWhenDone(pc::Time grace, std::string unanswered = "") {
    end_run_after_ = grace;
    unanswered_ = std::move(unanswered);
  }

  bool finished() const { return next_ >= lines_.size() && pending_keys_.empty(); }
  // The first failure, "NAME line N: what"; empty while all is well.
  const std::string& error() const { return error_; }

 private:
  struct Line {
    int number;
    std::vector<std::string> words;  // verb first
  };
  void Run();
  void RunAt(pc::Time due);
  void Fail(int line, const std::string& what);
  // Ends the run with `error`, the first failure only.
  void Stop(const std::string& error);
  bool PushPendingKeys();

  pc::Machine& m_;
  std::string name_;
  ScriptVerbs verbs_;
  std::vector<Line> lines_;
  size_t next_ = 0;
  std::vector<uint16_t> pending_keys_;
  pc::Time wait_deadline_ = pc::kNever;  // of the wait-for in progress
  pc::Time end_run_after_ = pc::kNever;
  std::string unanswered_;
  pc::Scheduler::EventId event_ = 0;
  std::string error_;
};

}  // namespace devices
