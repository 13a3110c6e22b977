// The command lines a simulated chip has taken: the last few hundred of them, for
// tests and the simulator's --verbose, and how many there were. A chip that serves a
// client for days (or a flood of carriage returns) keeps no more than that.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace devices {

class CommandLog {
 public:
  static constexpr size_t kKept = 256;

  void Add(std::string line) {
    if (lines_.size() == kKept) lines_.erase(lines_.begin());
    lines_.push_back(std::move(line));
    count_++;
  }
  // The last kKept lines (all of them while there were fewer), oldest first.
  const std::vector<std::string>& lines() const { return lines_; }
  // Every line ever added.
  uint64_t count() const { return count_; }

 private:
  std::vector<std::string> lines_;
  uint64_t count_ = 0;
};

}  // namespace devices
