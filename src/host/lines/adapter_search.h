// Finding an adapter before the program starts: the speed its line runs at, and, when
// the user does not know it either, the serial device it is on.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/lines/tty_line.h"

namespace host {

// The usual speeds first: most adapters come at 38400 or 9600.
constexpr uint32_t kAdapterSpeeds[] = {38400, 9600, 115200, 57600, 19200, 230400};
// "38400, 9600, ... or 230400"
std::string AdapterSpeedList();

// A line as the search sees it; a test stands in one that answers at a single speed,
// which a pty cannot (it takes any).
class ProbeLine {
 public:
  virtual ~ProbeLine() = default;
  // The line at `baud`, with what came in before dropped.
  virtual void SetSpeed(uint32_t baud) = 0;
  virtual void Send(std::string_view bytes) = 0;
  // Adds what comes within `timeout_ms` to `got`; false when nothing came.
  virtual bool Receive(int timeout_ms, std::string* got) = 0;
  // A stop signal broke a wait: the search ends there.
  virtual bool interrupted() const { return false; }
  // Something came in that another program read first.
  virtual bool answers_taken() const { return false; }
  // Anything came in at all.
  virtual bool heard() const { return true; }
};

struct SpeedFound {
  uint32_t baud = 0;  // 0: nothing answered
  bool interrupted = false;
  bool taken = false;  // nothing answered, and another program read what came
  bool heard = false;  // nothing answered, but something came
};

// How long each speed is given to answer.
constexpr int kAnswerWaitMs = 300;
// The most an answer to the probe may hold: an identification is a few dozen bytes, and
// a device that says more is not a chip at its prompt.
constexpr size_t kMostAnswerBytes = 1024;

// True once a stop signal has come: the search ends at once, the signal still pending
// for the run to obey.
using StopAsked = std::function<bool()>;

// Tries each of kAdapterSpeeds with a command line that changes nothing, and stays at
// the first where the answer ends in the prompt. Each speed has `wait_ms` for its answer
// and kMostAnswerBytes at most, so that a device that never stops talking is left
// behind.
SpeedFound FindAdapterSpeed(ProbeLine& line, int wait_ms = kAnswerWaitMs);

// The serial devices an adapter may be on, under `dev`: its by-id names first (they
// say what the adapter is), then USB, ACM and rfcomm devices not named already.
std::vector<std::string> SerialDeviceCandidates(const std::string& dev = "/dev");
// What SerialDeviceCandidates looks for, for messages.
std::string SerialDevicePatterns(const std::string& dev = "/dev");
// The serial devices this computer has now, for messages: USB, ACM and rfcomm devices,
// then the built-in ports (ttyS*) that have a UART behind them, as `sys` tells.
std::vector<std::string> SerialDevicesPresent(const std::string& dev = "/dev", const std::string& sys = "/sys");
// When the answers on `path` went (`surely`) or may have gone to another program that has
// it open: "in use by cat (pid 4242), which takes the answers: end it first"; "" when
// not surely and nobody else has it.
std::string AnswersTaken(const std::string& path, bool surely);
// "a, b or c", "a and b" with `last` "and".
std::string ListOf(const std::vector<std::string>& items, const char* last = "or");

// `path` opened and held at the speed its adapter answers at; null and the reason when
// it cannot be opened or nothing answers.
std::unique_ptr<TtyLine> OpenAtAdapterSpeed(const std::string& path, uint32_t* baud, std::string* reason,
                                            bool* interrupted, int wait_ms = kAnswerWaitMs,
                                            const StopAsked& stop_asked = nullptr);

// The first of `candidates` where an adapter answers; null and the reason, listing
// what was tried, when none does (and why none could be tried, when none could be
// opened).
std::unique_ptr<TtyLine> FindAdapter(const std::vector<std::string>& candidates, std::string* path, uint32_t* baud,
                                     std::string* reason, bool* interrupted, int wait_ms = kAnswerWaitMs,
                                     const StopAsked& stop_asked = nullptr);

}  // namespace host
