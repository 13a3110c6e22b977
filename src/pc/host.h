// What the machine needs from the computer it runs on. host/ implements it for a real
// run; the defaults here are a headless, virtual-time host whose console and files stay
// in memory, which is what a test wants.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "pc/time.h"

namespace pc {

// DOS error numbers, as the run-time errors report them.
enum DosError : uint16_t {
  kDosOk = 0,
  kDosFileNotFound = 2,
  kDosPathNotFound = 3,
  kDosTooManyOpenFiles = 4,
  kDosAccessDenied = 5,
  kDosInvalidHandle = 6,
  kDosDiskWriteError = 101,  // a full disk too, as DOS reports it
  kDosFileNotOpen = 103,
};

// A day of the calendar, as DOS gives it.
struct CivilDate {
  int year = 2026;
  int month = 1;
  int day = 1;
};

class Host {
 public:
  virtual ~Host() = default;

  // Real-time hosts: the time since the machine was built, and the time of day then.
  virtual bool RealTime() const { return false; }
  virtual Time Now() { return {}; }
  virtual Time TimeOfDayAtStart() { return Seconds(12 * 3600); }
  // The date when the machine was built; a test's machine keeps a fixed one.
  virtual CivilDate DateAtStart() { return {}; }
  // The program only polls: sleep until `until` or until host input arrives.
  virtual void WaitUntil(Time until) { (void)until; }
  // Take host input without blocking and bring the screen up to date.
  virtual void Service() {}
  // A signal asked the program to end; its exit code, or 0.
  virtual int PendingStop() { return 0; }

  // Console lines as they would scroll up the screen before the program takes it.
  virtual uint16_t WriteConsole(std::string_view bytes) {
    if (console_error) return console_error;
    console += bytes;
    return kDosOk;
  }
  virtual uint16_t WriteError(std::string_view bytes) {
    errors += bytes;
    return kDosOk;
  }

  // Files of the current directory. Handles are the host's; 0 is never one.
  virtual uint16_t CreateFile(const std::string& name, int* handle);
  virtual uint16_t WriteFile(int handle, std::string_view bytes);
  virtual uint16_t CloseFile(int handle);

  // Standard input is the console device: a person at the keyboard, not a file.
  virtual bool InputIsConsole() { return input_is_console; }

  std::string console;
  std::string errors;
  bool input_is_console = false;
  std::map<std::string, std::string> files;
  std::map<std::string, uint16_t> refuse;  // name -> error to give on create
  std::map<std::string, uint16_t> full;    // name -> error to give on write
  uint16_t console_error = kDosOk;         // standard output gone

 private:
  std::map<int, std::string> open_;
  int next_handle_ = 5;
};

}  // namespace pc
