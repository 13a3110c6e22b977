// Files of text that the program reads whole (scenarios, traces) from the host's disk.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace host {

// The first `limit` bytes of the regular file at `path` into `text`; `*whole` false when
// it holds more. False with "file: reason" in `error` when it cannot be read (a FIFO or
// a device is refused at once, never waited on).
bool ReadTextFile(const std::string& path, size_t limit, std::string* text, bool* whole, std::string* error);

// Why a file the program writes is not opened through a symbolic link, nor where a FIFO
// or a device is.
extern const char* const kLinkNotFollowed;
extern const char* const kNotARegularFile;

// Opens (creates) `path` for writing what the program puts out, with `flags` beside
// O_WRONLY | O_CREAT. Never through a symbolic link: one planted where the file goes
// could point at any file its owner may write. A regular file, or with `devices_too`
// also a character device (never a FIFO, which would hold the run until read). The
// descriptor, or -1 and the reason ("not a file", kLinkNotFollowed, strerror's).
int OpenOutputFile(const std::string& path, int flags, mode_t mode, bool devices_too, std::string* reason);

}  // namespace host
