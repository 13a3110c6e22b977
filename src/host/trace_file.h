// Trace files on the host's disk: written as the run goes (QUIVELAN_TRACE), read back
// for a replay (QUIVELAN_CAR, quivelan-elmsim --replay).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "devices/serial_trace.h"

namespace host {

// A trace is text that a person reads; more than this is not a session.
constexpr size_t kMaxTraceBytes = 64 * 1024 * 1024;

class TraceFile {
 public:
  // Created empty (or emptied); null with "reason" in `error` when it cannot be.
  static std::unique_ptr<TraceFile> Create(const std::string& path, std::string* error);
  ~TraceFile();
  TraceFile(const TraceFile&) = delete;
  TraceFile& operator=(const TraceFile&) = delete;

  // Held back only until the line it is in is complete (and never more than a few
  // kilobytes), so that a killed run leaves the file complete up to its last whole line;
  // with whole lines held, until a few kilobytes of them are, or Flush. After a failure
  // (a full disk) nothing more is written and error() says why.
  void Write(std::string_view text);
  void HoldWholeLines(bool hold) { hold_lines_ = hold; }
  // What is held back goes out now: the run is about to wait, or it ends.
  void Flush();
  const std::string& error() const { return error_; }

 private:
  static constexpr size_t kHeldMax = 4096;
  explicit TraceFile(int fd) : fd_(fd) {}
  int fd_;
  bool hold_lines_ = false;
  std::string held_;
  std::string error_;
};

// Whether the file begins as a trace does (and is not a scenario).
bool IsTraceFile(const std::string& path);
// False with "file: reason" or "file:line: reason" in `error`.
bool LoadTraceFile(const std::string& path, devices::Trace* trace, std::string* error);

}  // namespace host
