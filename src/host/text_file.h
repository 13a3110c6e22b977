// Files of text that the program reads whole (scenarios, traces) from the host's disk.
#pragma once

#include <cstddef>
#include <string>

namespace host {

// The first `limit` bytes of the regular file at `path` into `text`; `*whole` false when
// it holds more. False with "file: reason" in `error` when it cannot be read (a FIFO or
// a device is refused at once, never waited on).
bool ReadTextFile(const std::string& path, size_t limit, std::string* text, bool* whole, std::string* error);

}  // namespace host
