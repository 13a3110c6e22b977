// quivelan-elmsim's command line: what to serve, where, at what speed. Each option's
// value follows it as the next word or after "=" (--tcp 5000, --tcp=5000).
#pragma once

#include <cstdint>
#include <string>

namespace host {

struct ElmSimOptions {
  bool pty = true;
  int tcp_port = -1;
  std::string bind = "127.0.0.1";
  std::string car;
  std::string replay;
  uint32_t baud = 0;  // 0: the scenario's or the trace's
  bool verbose = false;
};

// False on a wrong command line, `error` then naming the option and its value.
bool ParseElmSimOptions(int argc, const char* const* argv, ElmSimOptions* options, std::string* error);

}  // namespace host
