#include "host/trace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace host {

std::unique_ptr<TraceFile> TraceFile::Create(const std::string& path, std::string* error) {
  // A terminal, a pipe or a device would take a trace too, but it could not be replayed;
  // such a thing is not even opened, as opening may act on it.
  struct stat before {};
  if (::stat(path.c_str(), &before) == 0 && !S_ISREG(before.st_mode)) {
    *error = "not a file";
    return nullptr;
  }
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0644);
  if (fd < 0) {
    *error = std::strerror(errno);
    return nullptr;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    *error = "not a file";
    return nullptr;
  }
  return std::unique_ptr<TraceFile>(new TraceFile(fd));
}

TraceFile::~TraceFile() { ::close(fd_); }

void TraceFile::Write(std::string_view text) {
  while (error_.empty() && !text.empty()) {
    ssize_t n = ::write(fd_, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = n < 0 ? std::strerror(errno) : "nothing more can be written";
      return;
    }
    text.remove_prefix(static_cast<size_t>(n));
  }
}

namespace {

// At most `limit` bytes of a regular file.
bool ReadFile(const std::string& path, size_t limit, std::string* text, std::string* error) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    *error = path + ": not a file";
    return false;
  }
  char buf[65536];
  while (text->size() < limit) {
    ssize_t n = ::read(fd, buf, std::min(sizeof buf, limit - text->size()));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *error = path + ": " + std::strerror(errno);
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    text->append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return true;
}

}  // namespace

bool IsTraceFile(const std::string& path) {
  std::string start, error;
  return ReadFile(path, devices::kTraceMagic.size() + 1, &start, &error) && devices::IsTrace(start);
}

bool LoadTraceFile(const std::string& path, devices::Trace* trace, std::string* error) {
  std::string text;
  if (!ReadFile(path, kMaxTraceBytes + 1, &text, error)) return false;
  if (text.size() > kMaxTraceBytes) {
    *error = path + ": larger than " + std::to_string(kMaxTraceBytes) + " bytes, more than a session holds";
    return false;
  }
  return devices::ParseTrace(text, path, trace, error);
}

}  // namespace host
