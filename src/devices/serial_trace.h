// The text form of a recording of the COM lines: what a person reads and diffs, and what
// a replay plays back. After a header of '#' lines, one event a line:
//
//       2000.000 COM1 tx "ATZ\r"           bytes from the PC, back to back on the wire
//       2003.000 COM1 rx "ELM327 v1.5\r\r>" bytes to the PC, each queued before the one
//                                           ahead of it had arrived
//          0.000 COM1 open | close          a device plugged in or out
//        120.000 COM1 line 9600 8N1         speed and format
//        125.000 COM1 modem DTR RTS OUT2    the modem control outputs (or "none")
//        130.000 COM1 break on | off
//
// Times are microseconds since the machine started, to the nanosecond. In the bytes,
// printable ASCII stands as it is; \r \n \t \\ \" and \xHH stand for the rest. A line
// cut short (a program killed while writing) counts up to where it ends.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pc/serial_device.h"
#include "pc/time.h"

namespace devices {

// The first line of every trace, which tells it from a scenario file.
constexpr std::string_view kTraceMagic = "# Quivelan serial trace 1";

enum class TraceKind { kOpen, kClose, kFromPc, kToPc, kLine, kModem, kBreak };

struct TraceEvent {
  pc::Time at{};
  int com = 0;  // 0 for COM1
  TraceKind kind = TraceKind::kOpen;
  std::string bytes;      // kFromPc, kToPc
  pc::LineSettings line;  // kLine: baud and the format bits of lcr; kModem: mcr; kBreak: lcr
};

struct Trace {
  std::vector<std::string> header;  // the '#' lines after the first, without "# "
  std::vector<TraceEvent> events;
};

std::string EscapeTraceByte(uint8_t byte);
std::string EscapeTraceBytes(std::string_view bytes);
// "      1234.567 COM1 ", up to where the event's own words start.
std::string TraceEventStart(pc::Time at, int com);
// "9600 8N1"; "DTR RTS OUT2" or "none".
std::string FormatLineFormat(const pc::LineSettings& line);
std::string FormatModemLines(uint8_t mcr);

// Whether `text` (a file's beginning will do) is a trace rather than a scenario.
bool IsTrace(std::string_view text);
// False with "file:line: reason" in `error`.
bool ParseTrace(std::string_view text, const std::string& file_name, Trace* trace, std::string* error);

}  // namespace devices
