#include "host/lines/search_progress.h"

#include <utility>

namespace host {

namespace {

// Enough of what came to see the chip's word whole.
constexpr size_t kHeardKept = 16;

}  // namespace

SearchProgress::SearchProgress(pc::Machine& machine, int com, std::string program,
                               std::function<void(std::string_view)> write, std::function<bool()> may_show)
    : machine_(machine),
      com_(com),
      next_(machine.uart(com).tap()),
      program_(std::move(program)),
      write_(std::move(write)),
      may_show_(std::move(may_show)) {
  machine_.uart(com_).Tap(this);
}

SearchProgress::~SearchProgress() {
  StopWaiting();
  if (machine_.uart(com_).tap() == this) machine_.uart(com_).Tap(next_);
}

void SearchProgress::Wipe() {
  if (shown_ == 0) return;
  // A screen drawn since covers it; blanks would land on the screen.
  if (may_show_()) write_("\r" + std::string(shown_, ' ') + "\r");
  shown_ = 0;
}

void SearchProgress::StopWaiting() {
  asked_at_ = pc::kNever;
  if (tick_) machine_.scheduler().Cancel(tick_);
  tick_ = 0;
  Wipe();
}

void SearchProgress::Plugged(pc::Time at, bool plugged) {
  if (next_) next_->Plugged(at, plugged);
}

void SearchProgress::LineChanged(pc::Time at, const pc::LineSettings& line) {
  if (next_) next_->LineChanged(at, line);
}

void SearchProgress::FromPc(pc::Time at, uint8_t byte) {
  if (next_) next_->FromPc(at, byte);
  if (byte != '\r') return;
  // A request has gone out: the wait for its answer starts.
  StopWaiting();
  asked_at_ = at;
  searching_ = false;
  heard_.clear();
  const pc::Time due = at + kFirstShown;
  tick_ = machine_.scheduler().At(due, [this, due] { Tick(due); });
}

void SearchProgress::ToPc(pc::Time at, uint8_t byte) {
  if (next_) next_->ToPc(at, byte);
  if (asked_at_ == pc::kNever) return;
  if (byte == '>') {  // the prompt: the answer is in
    StopWaiting();
    return;
  }
  heard_ += static_cast<char>(byte);
  if (heard_.size() > kHeardKept) heard_.erase(0, heard_.size() - kHeardKept);
  if (heard_.find("SEARCHING") != std::string::npos) searching_ = true;
}

void SearchProgress::Tick(pc::Time due) {
  tick_ = 0;
  if (asked_at_ == pc::kNever) return;
  const int64_t seconds = (due - asked_at_).ns / pc::Seconds(1).ns;
  // Short enough for an 80-column terminal, where a wrapped line could not be rewritten.
  std::string line = program_ +
                     (searching_ ? ": searching for the car's bus (up to 20 s): " : ": waiting for the answer: ") +
                     std::to_string(seconds) + " s";
  const pc::Time next = due + pc::Seconds(1);
  if (may_show_()) {
    // Over a longer line shown before, the rest blanked.
    write_("\r" + line + std::string(shown_ > line.size() ? shown_ - line.size() : 0, ' '));
    shown_ = line.size();
  } else {
    shown_ = 0;
  }
  tick_ = machine_.scheduler().At(next, [this, next] { Tick(next); });
}

}  // namespace host
