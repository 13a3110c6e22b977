#include "host/trace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/quote.h"
#include "host/text_file.h"

namespace host {

std::unique_ptr<TraceFile> TraceFile::Create(const std::string& path, std::string* error) {
  // A terminal, a pipe or a device would take a trace too, but it could not be replayed;
  // such a thing is not even opened, as opening may act on it.
  int fd = OpenOutputFile(path, O_TRUNC, 0644, /*devices_too=*/false, error);
  if (fd < 0) return nullptr;
  return std::unique_ptr<TraceFile>(new TraceFile(fd));
}

TraceFile::~TraceFile() {
  Flush();
  ::close(fd_);
}

void TraceFile::Write(std::string_view text) {
  held_ += text;
  if ((!hold_lines_ && text.find('\n') != std::string_view::npos) || held_.size() >= kHeldMax) Flush();
}

void TraceFile::Flush() {
  std::string_view text = held_;
  while (error_.empty() && !text.empty()) {
    ssize_t n = ::write(fd_, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = n < 0 ? std::strerror(errno) : "nothing more can be written";
      break;
    }
    text.remove_prefix(static_cast<size_t>(n));
  }
  held_.clear();
}

bool IsTraceFile(const std::string& path) {
  std::string start, error;
  bool whole = true;
  return ReadTextFile(path, devices::kTraceMagic.size() + 1, &start, &whole, &error) && devices::IsTrace(start);
}

bool LoadTraceFile(const std::string& path, devices::Trace* trace, std::string* error) {
  std::string text;
  bool whole = true;
  if (!ReadTextFile(path, kMaxTraceBytes, &text, &whole, error)) return false;
  if (!whole) {
    *error =
        QuotedIfNeeded(path) + ": larger than " + std::to_string(kMaxTraceBytes) + " bytes, more than a session holds";
    return false;
  }
  return devices::ParseTrace(text, path, trace, error);
}

}  // namespace host
