#include "host/scenario_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/quote.h"

namespace host {

namespace {

bool Refuse(const std::string& path, const std::string& reason, std::string* error) {
  *error = QuotedIfNeeded(path) + ": " + reason;
  return false;
}

}  // namespace

bool LoadScenarioFile(const std::string& path, devices::Scenario* out, std::string* error) {
  // Without blocking: a FIFO or a device is refused at once instead of waited on.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return Refuse(path, std::strerror(errno), error);
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return Refuse(path, "not a file", error);
  }
  const auto too_large = [&] {
    close(fd);
    return Refuse(path,
                  "larger than " + std::to_string(devices::kMaxScenarioBytes) + " bytes, more than a scenario needs",
                  error);
  };
  if (static_cast<uint64_t>(st.st_size) > devices::kMaxScenarioBytes) return too_large();
  std::string text;
  char buf[4096];
  for (;;) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int e = errno;
      close(fd);
      return Refuse(path, std::strerror(e), error);
    }
    if (n == 0) break;
    text.append(buf, static_cast<size_t>(n));
    if (text.size() > devices::kMaxScenarioBytes) return too_large();  // it grew while read
  }
  close(fd);
  return devices::ParseScenario(text, path, out, error);
}

}  // namespace host
