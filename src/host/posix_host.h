// The real computer behind the machine: its clock, standard output and files.
#pragma once

#include "pc/host.h"

namespace host {

class PosixHost : public pc::Host {
 public:
  uint16_t WriteConsole(std::string_view bytes) override;
  uint16_t WriteError(std::string_view bytes) override;
  uint16_t CreateFile(const std::string& name, int* handle) override;
  uint16_t WriteFile(int handle, std::string_view bytes) override;
  uint16_t CloseFile(int handle) override;
};

// DOS's number for a host error.
uint16_t DosErrorFromErrno(int error);
// All of `bytes` to `fd`; the DOS error, or 0.
uint16_t WriteAll(int fd, std::string_view bytes);

}  // namespace host
