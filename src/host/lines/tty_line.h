// A COM line on a serial device of the real computer (a USB or Bluetooth adapter, a
// pty): held for this program alone, raw, following the speed, format and modem lines
// that the program gives its UART, and put back as it was found on close.
#pragma once

#include <termios.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "host/lines/stream_line.h"
#include "host/termios_speeds.h"

namespace host {

// A raw line from `base` in the UART's format: data bits, parity and stop bits from
// its LCR; the speed from `line.baud` or, when nonzero, `fixed_baud`; the speed of
// `base` when neither is known yet.
termios LineTermios(const termios& base, const pc::LineSettings& line, uint32_t fixed_baud);

class TtyLine : public StreamLine {
 public:
  // Opens `path` for this program alone and makes it a raw line. `fixed_baud` (0: follow
  // the UART) holds the host's line speed whatever the program programs, for adapters
  // that talk to the host at a speed of their own. Null, and the reason, on failure.
  static std::unique_ptr<TtyLine> Open(const std::string& path, uint32_t fixed_baud, std::string* error);
  // Puts the device's settings back and lets it go.
  ~TtyLine() override;

  void LineChanged(const pc::LineSettings& line) override;
  // From now on the line stays at `baud`, whatever the program programs.
  void HoldSpeed(uint32_t baud);

 protected:
  const char* EndOfFileReason() const override { return "the device hung up"; }

 private:
  TtyLine(int fd, const termios& saved, uint32_t fixed_baud);
  void SetModemLines(uint8_t mcr);

  termios saved_;
  uint32_t fixed_baud_;
  bool modem_lines_ = true;  // false on devices without them (ptys)
  int saved_modem_ = 0;
  int guard_ = -1;  // the crash handler's copy of what is put back
  int applied_modem_ = -1;
};

}  // namespace host
