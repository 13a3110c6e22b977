// A headless, virtual-time host whose console and files stay in memory, for tests,
// benchmarks and fuzz targets: what the program wrote is read back from it, and a
// file can be made to refuse its creation or fill up.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "pc/host.h"

namespace testing_support {

class FakeHost : public pc::Host {
 public:
  uint16_t WriteConsole(std::string_view bytes) override {
    if (console_error) return console_error;
    console += bytes;
    return pc::kDosOk;
  }
  uint16_t WriteError(std::string_view bytes) override {
    errors += bytes;
    return pc::kDosOk;
  }

  uint16_t CreateFile(const std::string& name, int* handle) override {
    auto refused = refuse.find(name);
    if (refused != refuse.end()) return refused->second;
    files[name].clear();
    *handle = next_handle_++;
    open_[*handle] = name;
    return pc::kDosOk;
  }
  uint16_t WriteFile(int handle, std::string_view bytes) override {
    auto it = open_.find(handle);
    if (it == open_.end()) return pc::kDosInvalidHandle;
    auto f = full.find(it->second);
    if (f != full.end()) return f->second;
    files[it->second] += bytes;
    return pc::kDosOk;
  }
  uint16_t CloseFile(int handle) override { return open_.erase(handle) ? pc::kDosOk : pc::kDosInvalidHandle; }
  bool InputIsConsole() override { return input_is_console; }
  bool OutputIsConsole() override { return output_is_console; }
  uint16_t CommitConsole() override {
    commits++;
    return console_error;
  }
  void FlushKeyboard() override { keyboard_flushes++; }
  pc::Time TimeOfDayAtStart() override { return time_of_day_at_start; }

  std::string console;
  std::string errors;
  std::map<std::string, std::string> files;
  std::map<std::string, uint16_t> refuse;  // name -> error to give on create
  std::map<std::string, uint16_t> full;    // name -> error to give on write
  uint16_t console_error = pc::kDosOk;     // standard output gone
  bool input_is_console = false;           // as if a person sat at the keyboard
  bool output_is_console = false;          // and read standard output there
  int commits = 0;                         // the program asked for what it wrote to reach the disk
  int keyboard_flushes = 0;                // ... for the keys typed ahead to be thrown away
  // The host's own time of day at the start, which the virtual clock does not follow.
  pc::Time time_of_day_at_start = pc::Seconds(12 * 3600);

 private:
  std::map<int, std::string> open_;
  int next_handle_ = 5;
};

}  // namespace testing_support
