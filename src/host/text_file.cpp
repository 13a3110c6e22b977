#include "host/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/quote.h"

namespace host {

bool ReadTextFile(const std::string& path, size_t limit, std::string* text, bool* whole, std::string* error) {
  text->clear();
  *whole = true;
  auto refuse = [&](const std::string& reason) {
    *error = QuotedIfNeeded(path) + ": " + reason;
    return false;
  };
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return refuse(std::strerror(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return refuse("not a file");
  }
  char buf[65536];
  for (;;) {
    // One byte beyond the limit tells a file that is too long from one that fits.
    size_t want = std::min(sizeof buf, limit + 1 - text->size());
    ssize_t n = ::read(fd, buf, want);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int e = errno;
      ::close(fd);
      return refuse(std::strerror(e));
    }
    if (n == 0) break;
    text->append(buf, static_cast<size_t>(n));
    if (text->size() > limit) {
      text->resize(limit);
      *whole = false;
      break;
    }
  }
  ::close(fd);
  return true;
}

const char* const kLinkNotFollowed = "a symbolic link, not written through (it could point anywhere)";
const char* const kNotARegularFile = "not a regular file (a FIFO or a device is not written to)";

int OpenOutputFile(const std::string& path, int flags, mode_t mode, bool devices_too, std::string* reason) {
  // Looked at before opening, as opening may act on a device or wait on a FIFO.
  struct stat before {};
  if (::lstat(path.c_str(), &before) == 0) {
    if (S_ISLNK(before.st_mode)) {
      *reason = kLinkNotFollowed;
      return -1;
    }
    if (!S_ISREG(before.st_mode) && !(devices_too && (S_ISCHR(before.st_mode) || S_ISDIR(before.st_mode)))) {
      *reason = "not a file";
      return -1;
    }
  }
  // O_NOFOLLOW: a link planted between the look and the open is not followed either.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW | flags, mode);
  if (fd < 0) {
    *reason = errno == ELOOP ? kLinkNotFollowed : std::strerror(errno);
    return -1;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !(S_ISREG(st.st_mode) || (devices_too && S_ISCHR(st.st_mode)))) {
    ::close(fd);
    *reason = "not a file";
    return -1;
  }
  return fd;
}

}  // namespace host
