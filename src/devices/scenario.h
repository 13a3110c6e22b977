// What the simulated ELM32x chip and the car behind it are like: read from a scenario
// file (TOML) or the built-in demo car. Parsing takes the file's text; reading the file
// is the host's business.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "devices/protocol.h"
#include "pc/time.h"

namespace devices {

// What a chip does with ATE0: clones that cannot turn their echo off say "OK" or "?".
enum class EchoOff : uint8_t { kObeyed, kIgnored, kRefused };

// Where a clone puts bytes that carry nothing (NUL, 0xFF) into its answers.
enum class NoisePlace : uint8_t { kNone, kBeforePrompt, kAfterLines };

struct ChipSettings {
  std::string identity = "ELM323 v2.0";                    // ATZ, ATI
  std::string description = "OBDII to RS232 Interpreter";  // AT@1
  uint32_t baud = 9600;
  bool linefeeds = false;  // after a reset
  bool headers = false;    // after a reset (AT H1)
  bool lowercase = false;  // hexadecimal digits of answers in lower case
  EchoOff ate0 = EchoOff::kObeyed;
  std::string banner;  // a line of the reset text before the identity
  NoisePlace noise = NoisePlace::kNone;
  uint8_t noise_byte = 0x00;
  // CAN formatting (AT CAF) after a reset: off, the frames come with their protocol
  // bytes and padding even with the headers off, as a program before may have left it.
  bool can_formatting = true;
  // Off: a message of several CAN frames comes without its byte count and the "0:"
  // labels when the headers are off, each frame's data bytes alone on their line.
  bool frame_labels = true;
  // Off: a CAN frame with the headers on is as long as its length byte says, unpadded.
  bool padding = true;
  Protocol protocol = Protocol::kAuto;  // the stored default (AT SP)
  pc::Time reset_time = pc::Milliseconds(800);
  pc::Time command_time = pc::Milliseconds(2);      // an AT command
  pc::Time answer_time = pc::Milliseconds(150);     // a request, after the bus is up
  pc::Time bus_init_time = pc::Milliseconds(2000);  // 5-baud init; fast init is quicker
  // An ELM327 with the protocol automatic: "SEARCHING..." until the car's bus answers,
  // or until it has tried every protocol and gives up ("UNABLE TO CONNECT").
  pc::Time search_time = pc::Milliseconds(3000);
  pc::Time search_fail_time = pc::Milliseconds(8000);
};

// A result of service 06 as CAN sends it: the monitor, the test, the unit and scaling
// of its value and limits. The older buses send the same under its test ID, the monitor
// as the component, and one limit: the maximum, or the minimum where no maximum is set.
struct MonitorTest {
  uint8_t mid = 0x01;
  uint8_t tid = 0x01;
  uint8_t scaling = 0x01;
  uint16_t value = 0, min = 0, max = 0xFFFF;
};

// One control unit on the bus.
struct ControlUnit {
  std::string name;
  uint8_t address = 0x10;  // the physical address on the slow buses, 0x10 the engine
  bool lamp = false;
  std::vector<uint16_t> codes;                         // stored, as service 03 sends them
  std::vector<uint16_t> pending;                       // service 07
  std::array<uint8_t, 3> readiness{0x07, 0x65, 0x04};  // bytes B, C, D of PID 01
  std::map<uint8_t, std::vector<uint8_t>> pids;        // further service 01 PIDs
  // The unit's engine runs a drive (devices/engine.h): its PIDs move with the time, over
  // those of `pids`.
  bool engine_runs = false;
  // Service 0A: the permanent codes, which a clear leaves; a unit without them does not
  // answer the service at all.
  bool has_permanent = false;
  std::vector<uint16_t> permanent;
  // Service 09 PID 02: the vehicle identification number, 17 characters; empty: the
  // unit has no service 09.
  std::string vin;
  // Service 02, frame 0: the code that stored the freeze frame (0: none stored) and the
  // values the unit kept then, by PID.
  uint16_t freeze_code = 0;
  std::map<uint8_t, std::vector<uint8_t>> freeze;
  // Service 01 PID 02 too, listed in PID 00: the same code, 0000 once none is stored.
  // A scenario's freeze frame has it; the built-in car's, for the PIDs it always listed, not.
  bool freeze_pid = false;
  // What a clear leaves in bytes B, C and D of PID 01 (the monitors not yet run again);
  // unless set, a clear leaves them as they were.
  bool has_readiness_after_clear = false;
  std::array<uint8_t, 3> readiness_after_clear{};
  std::map<uint8_t, uint8_t> negative;  // service: the code of "7F service code"
  // Service 09 beyond the VIN: the calibration IDs (PID 04, up to 16 characters), their
  // verification numbers (06), the unit's name (0A, up to 20) and the in-use counters
  // (08 of a spark engine, 0B of a diesel, by bit 3 of the readiness's byte B).
  std::vector<std::string> calibration_ids;
  std::vector<uint32_t> cvns;
  std::string ecu_name;
  std::vector<uint16_t> in_use;
  // Service 06: the on-board test results, which a clear sets to zero.
  std::vector<MonitorTest> tests;
};

struct Car {
  bool ignition = true;
  Protocol protocol = Protocol::kIso9141;
  double voltage = 12.6;  // AT RV
  std::vector<ControlUnit> units;
};

enum class FaultKind : uint8_t {
  kNoAnswer,  // nothing at all, not even the prompt
  kCut,       // the answer without its prompt, maybe shortened
  kEmpty,     // only the prompt
  kNoData,
  kBusBusy,
  kBusError,
  kDataError,
  kCrcError,  // "<DATA ERROR"
  kUnknown,   // "?"
  kGarbage,   // random bytes in place of the answer
  kLong,      // the answer repeated past a length
  kReply,     // a text of the scenario's own
  kDelay,     // the answer, later
  kShort,     // each unit's message cut to its first `keep` bytes on the bus, framed as sent
};

// A fault injected into the answer to a command.
struct Fault {
  std::string request;  // command as matched: upper case, no blanks; "*" for any
  int nth = 0;          // only the nth such command since power-on; 0: every one
  FaultKind kind = FaultKind::kNoAnswer;
  pc::Time delay{};  // added before the answer (any kind)
  std::string text;  // kReply: lines separated by "\n"
  int count = 16;    // kGarbage: bytes
  int keep = -1;     // kCut: characters of the answer kept, -1 all but the prompt; kShort: bytes
  uint32_t seed = 1;
  bool prompt = true;  // kGarbage: ends with the prompt
  int length = 300;    // kLong: characters without blanks and line ends, at least
  int line = 0;        // where the scenario gave it
};

struct Scenario {
  ChipSettings chip;
  Car car;
  std::vector<Fault> faults;
};

// The command as the chip matches it: upper case, without blanks and control characters.
std::string NormalizeCommand(std::string_view command);

// Turns "P0301" (or four hexadecimal digits) into the two bytes service 03 sends.
bool ParseTroubleCode(std::string_view text, uint16_t* code);

// Far beyond any real scenario (a few kilobytes, three or four levels of tables and
// keys), and far below what would exhaust memory or the parser's stack.
constexpr size_t kMaxScenarioBytes = 1 << 20;
constexpr size_t kMaxScenarioNesting = 8;

// Reads a scenario. On failure `error` says "file:line: reason" and false is returned.
bool ParseScenario(std::string_view text, const std::string& file_name, Scenario* out, std::string* error);

// The built-in car: the lamp on, codes in two control units.
Scenario DemoScenario();

}  // namespace devices
