// quivelan-live's command line.
#pragma once

#include <cstdint>
#include <string>

constexpr int kMaxChosen = 48;

struct LiveOptions {
  bool help = false;
  bool list = false;
  bool imperial = false;
  bool csv = false;
  bool json = false;
  std::string file;         // --csv FILE or --json FILE; empty: standard output
  long for_hundredths = 0;  // --for SECONDS; 0: until stopped
  uint8_t pids[kMaxChosen] = {};
  int pid_count = 0;  // 0: a useful set of what the car has
  uint8_t port = 0;   // /COM2: 1
};

// Reads the command line into `options`; false with `problem` said when it is wrong.
bool ReadLiveOptions(LiveOptions& options, std::string& problem);
