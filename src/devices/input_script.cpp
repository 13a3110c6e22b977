/*
 * Plays a script of user actions into the machine. The constructor splits the whole text into
 * lines of words and schedules the first pass only if no line was refused, so a script with a bad
 * line does nothing at all. Each pass carries out lines until one has to wait, then stores a
 * single scheduler event and returns; that event resumes at the same place. The first failure
 * stays in error_, which stops the passes and asks the machine to stop.
 */
#include "devices/input_script.h"

#include "base/quote.h"
#include "devices/lcd_text.h"
#include "pc/cp437.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/screen_dump.h"

namespace devices {

namespace {

constexpr pc::Time kRetry = pc::Milliseconds(10);
constexpr int64_t kDefaultWaitForMs = 5000;

bool BuiltIn(const std::string& verb) {
  return verb == "wait" || verb == "key" || verb == "type" || verb == "wait-for" || verb == "dump";
}

// Splits a line into words; false on an unclosed quote.
bool Words(const std::string& line, std::vector<std::string>* words) {
  words->clear();
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) i++;
    // A # starts a comment only where a word would begin, so a#b stays one word.
    if (i >= line.size() || line[i] == '#') break;
    std::string w;
    if (line[i] == '"') {
      i++;
      while (i < line.size() && line[i] != '"') {
        if (line[i] == '\\' && i + 1 < line.size()) i++;
        w += line[i++];
      }
      if (i >= line.size()) return false;
      i++;
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') w += line[i++];
    }
    words->push_back(w);
  }
  return true;
}

bool Number(const std::string& text, int64_t* n) {
  // Twelve digits cannot overflow: 999999999999 ms is still below 10^18 ns, which fits in an
  // int64_t.
  if (text.empty() || text.size() > 12) return false;
  *n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    *n = *n * 10 + (c - '0');
  }
  return true;
}

// On the screen, or on a display the program writes to: a run with /LCD shows its
// menus there.
bool OnScreen(pc::Machine& m, const std::string& text) {
  // Rows are searched one by one, so a text that runs on into the next row is not found.
  for (int row = 1; row <= 25; row++) {
    if (pc::ScreenRowText(m.video(), row).find(text) != std::string::npos) return true;
  }
  for (int com = 0; com < 2; com++) {
    const LcdDisplay* lcd = WrittenDisplay(m, com);
    for (int row = 1; lcd && row <= LcdDisplay::kRows; row++) {
      if (LcdRowText(*lcd, row).find(text) != std::string::npos) return true;
    }
  }
  return false;
}

std::string WriteDump(pc::Machine& m, const std::string& file) {
  int handle = 0;
  if (m.host().CreateFile(file, &handle) != pc::kDosOk) return "cannot create " + QuotedIfNeeded(file);
  uint16_t write = m.host().WriteFile(handle, pc::ScreenDump(m.video()) + DisplayDump(m));
  // Closed even after a failed write, so the handle is not left open; both results are checked
  // afterwards.
  uint16_t close = m.host().CloseFile(handle);
  if (write != pc::kDosOk || close != pc::kDosOk) return "cannot write " + QuotedIfNeeded(file);
  return "";
}

}  // namespace

InputScript::InputScript(pc::Machine& machine, const std::string& text, std::string name, ScriptVerbs verbs)
    : m_(machine), name_(std::move(name)), verbs_(std::move(verbs)) {
  size_t start = 0;
  int number = 0;
  // With <= an empty text still gets one pass, and start = end + 1 then ends the loop.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    number++;
    Line line{number, {}};
    if (!Words(text.substr(start, end - start), &line.words)) {
      Fail(number, "unclosed quote");
    } else if (!line.words.empty()) {
      const std::string& verb = line.words[0];
      if (!BuiltIn(verb) && !verbs_.count(verb)) Fail(number, "unknown action " + Quoted(verb, '"'));
      lines_.push_back(std::move(line));
    }
    start = end + 1;
  }
  if (error_.empty()) RunAt(m_.Now());
}

InputScript::~InputScript() {
  if (event_) m_.scheduler().Cancel(event_);
}

void InputScript::RunAt(pc::Time due) {
  event_ = m_.scheduler().At(due, [this] {
    // Cleared before Run, which may store the next event's id here for the destructor to cancel.
    event_ = 0;
    Run();
  });
}

void InputScript::Fail(int line, const std::string& what) {
  Stop(line > 0 ? name_ + " line " + std::to_string(line) + ": " + what : name_ + ": " + what);
}

void InputScript::Stop(const std::string& error) {
  if (!error_.empty()) return;
  error_ = error;
  m_.host().WriteError("quivelan: " + error_ + "\n");
  m_.RequestStop(kScriptFailed);
}

bool InputScript::PushPendingKeys() {
  size_t pushed = 0;
  while (pushed < pending_keys_.size() && m_.PushKey(pending_keys_[pushed])) pushed++;
  // Keys that were refused stay in front, in order, for the next try.
  pending_keys_.erase(pending_keys_.begin(), pending_keys_.begin() + static_cast<std::ptrdiff_t>(pushed));
  return pending_keys_.empty();
}

void InputScript::Run() {
  const pc::Time now = m_.EventTime();
  while (error_.empty()) {
    // Earlier keys must all be in the buffer before the next line acts, so a wait counts from
    // then.
    if (!PushPendingKeys()) return RunAt(now + kRetry);
    if (next_ >= lines_.size()) break;
    const Line& line = lines_[next_];
    const std::string& verb = line.words[0];
    const std::vector<std::string> args(line.words.begin() + 1, line.words.end());
    int64_t n = 0;
    if (verb == "wait") {
      if (args.size() != 1 || !Number(args[0], &n)) return Fail(line.number, "wait wants milliseconds");
      // Moved on before returning, or the same wait would start again.
      next_++;
      return RunAt(now + pc::Milliseconds(n));
    }
    if (verb == "key") {
      uint16_t key = args.size() == 1 ? pc::BiosKeyByName(args[0]) : 0;
      if (key == 0) return Fail(line.number, "key wants one key name");
      pending_keys_.push_back(key);
    } else if (verb == "type") {
      std::string text;
      for (const std::string& a : args) text += (text.empty() ? "" : " ") + a;
      std::u32string chars;
      if (!pc::DecodeUtf8(text, &chars)) return Fail(line.number, "type: not UTF-8");
      for (char32_t c : chars) {
        uint8_t code = 0;
        if (!pc::Cp437FromUnicode(c, &code)) return Fail(line.number, "type: a character the PC does not have");
        pending_keys_.push_back(pc::BiosKeyForChar(code));
      }
    } else if (verb == "wait-for") {
      int64_t timeout = kDefaultWaitForMs;
      if (args.empty() || args.size() > 2 || (args.size() == 2 && !Number(args[1], &timeout))) {
        return Fail(line.number, "wait-for wants a text and a time-out in milliseconds");
      }
      if (!OnScreen(m_, args[0])) {
        // Set at the first miss only, since every retry runs this line again. With the default, a
        // first miss at 0 ms sets 5000 ms; looks follow every 10 ms, and one at 5000 ms that still
        // misses fails. A time-out of 0 allows a single look.
        if (wait_deadline_ == pc::kNever) wait_deadline_ = now + pc::Milliseconds(timeout);
        if (now >= wait_deadline_) return Fail(line.number, Quoted(args[0], '"') + " did not appear on the screen");
        return RunAt(now + kRetry);
      }
      // Reset so that the next wait-for gets its own deadline.
      wait_deadline_ = pc::kNever;
    } else if (verb == "dump") {
      if (args.size() != 1) return Fail(line.number, "dump wants a file name");
      std::string e = WriteDump(m_, args[0]);
      if (!e.empty()) return Fail(line.number, e);
    } else {
      int64_t wait_ns = 0;
      // The constructor has refused unknown verbs, so at() finds this one.
      std::string e = verbs_.at(verb)(m_, args, &wait_ns);
      if (!e.empty()) return Fail(line.number, e);
      if (wait_ns > 0) {
        next_++;
        return RunAt(now + pc::Nanoseconds(wait_ns));
      }
    }
    next_++;
  }
  // Read once, when the lines run out: EndRunWhenDone has to be called before that.
  if (error_.empty() && end_run_after_ != pc::kNever) {
    event_ = m_.scheduler().At(now + end_run_after_, [this] {
      event_ = 0;
      if (lines_.empty() && !unanswered_.empty()) {
        Stop(unanswered_);
      } else if (lines_.empty()) {
        Fail(0, "nothing can answer the program (no terminal, no QUIVELAN_SCRIPT)");
      } else {
        Fail(lines_.back().number, "the script has ended and the program still runs");
      }
    });
  }
}

}  // namespace devices
