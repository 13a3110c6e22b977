// What a program of the family shows while it waits for the chip's answer: an ELM327
// searching for the car's bus may take 20 s, a slow bus's start a few, and a line that
// does not move looks like a hang. A line on standard error says what is awaited and
// counts the seconds, rewritten in place, and is wiped once the answer is in or before
// anything else is written. Only where standard error is a terminal, never for quivelan
// itself (its screens are the design's).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "pc/machine.h"
#include "pc/serial_tap.h"

namespace host {

class SearchProgress : public pc::SerialTap {
 public:
  // Watches COM `com` of `machine` in front of the tap already there (a trace), whose
  // events it passes on; `program` names the lines ("quivelan-report"), `write` takes
  // their bytes for the terminal, `may_show` says whether the terminal shows lines now
  // (not while a program draws a screen on it).
  SearchProgress(pc::Machine& machine, int com, std::string program, std::function<void(std::string_view)> write,
                 std::function<bool()> may_show);
  // Wipes a line still shown and gives the tap back.
  ~SearchProgress() override;
  SearchProgress(const SearchProgress&) = delete;
  SearchProgress& operator=(const SearchProgress&) = delete;

  // Before other text reaches the terminal: the line goes, to come back at the next
  // second while the wait goes on.
  void Wipe();

  void Plugged(pc::Time at, bool plugged) override;
  void FromPc(pc::Time at, uint8_t byte) override;
  void ToPc(pc::Time at, uint8_t byte) override;
  void LineChanged(pc::Time at, const pc::LineSettings& line) override;

  // How long a wait goes unsaid: most answers come well within it.
  static constexpr pc::Time kFirstShown = pc::Seconds(1);

 private:
  void Tick(pc::Time due);
  void StopWaiting();

  pc::Machine& machine_;
  int com_;
  pc::SerialTap* next_;
  std::string program_;
  std::function<void(std::string_view)> write_;
  std::function<bool()> may_show_;
  pc::Time asked_at_ = pc::kNever;  // when the request went out; kNever: no wait
  bool searching_ = false;          // the chip said "SEARCHING..."
  std::string heard_;               // the end of what came since
  size_t shown_ = 0;                // the width of the line on the terminal
  uint64_t tick_ = 0;               // the next second's event, 0: none
};

}  // namespace host
