/*
 * Runs a small serial program through RunProgram on a pseudo-terminal, once for each way out, and
 * checks the exit code, the bytes received and the terminal settings left behind. Program takes no
 * arguments, so the table row reaches it through the global `way`, which must be set before the
 * call.
 */
#include "host/run.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <map>
#include <string>

#include "host/pty_peer.h"
#include "pc/api.h"
#include "serial/serial.h"

namespace {

// How the test program leaves, after it has sent its last words down COM1.
enum class Way { kReturn, kReturnWithPortOpen, kHalt, kRunError, kSignal };
Way way;

void CloseCom1() { SerialClose(0); }

void Program() {
  SerialOpen(0, kBaud115200, kParityNone, kDataBits8, kStopBits2, kFlowNone);
  // In the kReturnWithPortOpen row nothing in the program closes COM1, so the last bytes and the
  // settings depend on what runs after Program returns.
  if (way != Way::kReturnWithPortOpen) pc::AddExitProc(CloseCom1);
  for (char c : std::string("BYE\r")) SerialWriteChar(0, static_cast<uint8_t>(c));
  switch (way) {
    case Way::kReturn:
    case Way::kReturnWithPortOpen: return;
    case Way::kHalt: pc::Halt(3);
    case Way::kRunError: pc::RunError(101);
    case Way::kSignal:
      ::kill(::getpid(), SIGTERM);
      // The loop has no exit of its own: this row ends only if the signal stops the run.
      for (;;) pc::Delay(10);
  }
}

struct WayCase {
  const char* name;
  Way way;
  int exit_code;
};

TEST(RunProgram, EveryWayOutSendsTheLastBytesAndPutsTheDeviceBack) {
  const WayCase cases[] = {
      {"return", Way::kReturn, 0},
      {"return with the port open", Way::kReturnWithPortOpen, 0},
      {"halt", Way::kHalt, 3},
      {"run-time error", Way::kRunError, 101},
      {"stop signal", Way::kSignal, 128 + SIGTERM},
  };
  for (const WayCase& c : cases) {
    SCOPED_TRACE(c.name);
    testing_support::PtyPeer pty;
    ASSERT_TRUE(pty.ok());
    // Taken before the run, as the settings that must be found again after it.
    termios before = pty.Settings();
    std::map<std::string, std::string> vars = {{"QUIVELAN_COM1", pty.path()}, {"QUIVELAN_COM2", "none"}};
    auto env = [&vars](const char* name) -> const char* {
      auto it = vars.find(name);
      return it == vars.end() ? nullptr : it->second.c_str();
    };
    way = c.way;
    testing::internal::CaptureStderr();
    int code = host::RunProgram({}, env, Program);
    std::string errors = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, c.exit_code) << errors;
    if (c.way == Way::kRunError) {
      EXPECT_EQ(errors, "Runtime error 101: disk write error.\n");
    }
    EXPECT_EQ(pty.Read(4, 1000), "BYE\r");
    termios after = pty.Settings();
    testing_support::ExpectSameModes(before, after);
    EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
  }
}

}  // namespace
