#include "host/posix_host.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "host/terminal.h"

namespace host {

uint16_t DosErrorFromErrno(int error) {
  switch (error) {
    case ENOENT: return pc::kDosFileNotFound;
    case ENOTDIR: return pc::kDosPathNotFound;
    case EMFILE:
    case ENFILE: return pc::kDosTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY: return pc::kDosAccessDenied;
    case EBADF: return pc::kDosInvalidHandle;
    default: return pc::kDosDiskWriteError;  // ENOSPC, EIO, EPIPE, EDQUOT ...
  }
}

uint16_t WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return DosErrorFromErrno(errno);
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return pc::kDosOk;
}

// The program's bytes are code page 437 and may hold any control code.
uint16_t PosixHost::WriteConsole(std::string_view bytes) { return WriteAll(STDOUT_FILENO, LineOutputText(bytes)); }
uint16_t PosixHost::WriteError(std::string_view bytes) { return WriteAll(STDERR_FILENO, bytes); }

uint16_t PosixHost::CreateFile(const std::string& name, int* handle) {
  int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return DosErrorFromErrno(errno);
  *handle = fd;
  return pc::kDosOk;
}

uint16_t PosixHost::WriteFile(int handle, std::string_view bytes) { return WriteAll(handle, bytes); }

uint16_t PosixHost::CloseFile(int handle) {
  if (::close(handle) != 0) return DosErrorFromErrno(errno);
  return pc::kDosOk;
}

}  // namespace host
