// What the machine needs from the computer it runs on. host/ implements it; the clock's
// defaults are those of a headless run on the virtual clock.
#pragma once

#include <cstdint>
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

  // The time since the machine was built, and the time of day then: a real-time host's
  // clock, which the machine follows; any host may keep one.
  virtual bool RealTime() const { return false; }
  virtual Time Now() { return {}; }
  virtual Time TimeOfDayAtStart() { return Seconds(12 * 3600); }
  // The date when the machine was built; a test's machine keeps a fixed one.
  virtual CivilDate DateAtStart() { return {}; }
  // The program only polls: sleep until `until` or until host input arrives.
  virtual void WaitUntil(Time until) { (void)until; }
  // The same, where what is due must not be late: a character on a line.
  virtual void WaitUntilOnTime(Time until) { WaitUntil(until); }
  // Take host input without blocking and bring the screen up to date.
  virtual void Service() {}
  // A signal asked the program to end; its exit code, or 0.
  virtual int PendingStop() { return 0; }

  // Console lines as they would scroll up the screen before the program takes it.
  virtual uint16_t WriteConsole(std::string_view bytes) = 0;
  virtual uint16_t WriteError(std::string_view bytes) = 0;

  // Files of the current directory. Handles are the host's; 0 is never one.
  virtual uint16_t CreateFile(const std::string& name, int* handle) = 0;
  virtual uint16_t WriteFile(int handle, std::string_view bytes) = 0;
  virtual uint16_t CloseFile(int handle) = 0;

  // Standard input is the console device: a person at the keyboard, not a file.
  virtual bool InputIsConsole() { return false; }
  // Standard output is the console device too, where a person reads what is written.
  virtual bool OutputIsConsole() { return false; }
  // What was written to standard output has reached its file or device, on the disk when
  // it is a file (DOS's commit); the DOS error that stopped it, or 0.
  virtual uint16_t CommitConsole() { return kDosOk; }
  // Keys typed and not yet taken are thrown away, the host's as well as the machine's.
  virtual void FlushKeyboard() {}
};

}  // namespace pc
