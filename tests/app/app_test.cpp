/*
 * Runs the whole program on a simulated PC and checks its settings, console text, log file, exit
 * code and the state it leaves in the UART and interrupt controller. ChipRun plugs a scripted chip
 * into one COM port and queues an Esc, so a run gets through detection and out of the menu by
 * itself; a plain ProgramRun has no chip and so meets the timeout. Each case builds a fresh run,
 * calls Run and then looks at what was recorded.
 */
#include "app/app.h"

#include <gtest/gtest.h>

#include "base/settings.h"
#include "serial/serial.h"
#include "support/program_run.h"
#include "support/scripted_elm.h"

namespace {

using testing_support::ProgramRun;
using testing_support::ScriptedElm;

const char* const kHelpFirstLines =
    "\nQuivelan V0.96\n Real-Mode application for reading/clearing scancodes, using an Elm32x device.\n";

// A run with a chip that answers on the given COM port.
struct ChipRun : ProgramRun {
  explicit ChipRun(std::vector<std::string> args, int elm_port = 0) : ProgramRun(std::move(args)), elm(*machine) {
    // Both replies begin with the command itself, as the chip echoes until ATE0 has taken effect.
    elm.On("ATZ", "ATZ\r\rELM327 v1.5\r\r>");
    elm.On("ATE0", "ATE0\rOK\r\r>");
    machine->uart(elm_port).Plug(&elm);
    Keys({testing_support::key::kEsc});  // leaves the menu at once
  }
  ScriptedElm elm;
};

// The LCD gets the port the chip doesn't use, so /com2 moves it to 0. lcd_baud is a BaudCode: 8
// (19200) stays when no rate is given or the rate isn't accepted, as with 300, an empty value or
// 1200x. Of two rates the first counts, here 9600 (7).
TEST(Options, SettingsFromTheCommandLine) {
  struct Case {
    std::vector<std::string> args;
    int elm_port, lcd_port, lcd_baud;
    bool lcd, debug, gamepad;
  } cases[] = {
      {{}, 0, 1, 8, false, false, false},
      {{"/com2", "/lcd"}, 1, 0, 8, true, false, false},
      {{"/LCDBAUD=300"}, 0, 1, 8, false, false, false},
      {{"/LCDBAUD="}, 0, 1, 8, false, false, false},
      {{"/LCDBAUD=9600", "/LCDBAUD=19200"}, 0, 1, 7, false, false, false},
      {{"/lcdbaud=2400"}, 0, 1, 5, false, false, false},
      {{"/LCDBAUD=1200"}, 0, 1, 4, false, false, false},
      {{"/LCDBAUD=1200x"}, 0, 1, 8, false, false, false},
      {{"/LCDBAUD"}, 0, 1, 8, false, false, false},
      {{"/GPP", "/DEBUG"}, 0, 1, 8, false, true, true},
      {{"/COM2X", "LCD", "/debugx", "/gpp"}, 0, 1, 8, false, false, true},
  };
  for (const Case& c : cases) {
    std::string what;
    for (const std::string& a : c.args) what += a + " ";
    // The chip goes on the port the case expects, so detection works only if the program chose the
    // same one.
    ChipRun run(c.args, c.elm_port);
    EXPECT_EQ(run.Run(), 0) << what << run.host.console;
    EXPECT_EQ(ElmPort, c.elm_port) << what;
    EXPECT_EQ(LcdPort, c.lcd_port) << what;
    EXPECT_EQ(LcdBaud, c.lcd_baud) << what;
    EXPECT_EQ(UseLcd, c.lcd) << what;
    EXPECT_EQ(DebugMode, c.debug) << what;
    EXPECT_EQ(UseGamepad, c.gamepad) << what;
    EXPECT_EQ(run.elm.lines.front(), "ATZ") << what;
    EXPECT_EQ(run.host.console.find("LCD Display Enabled") != std::string::npos, c.lcd) << what;
    EXPECT_EQ(run.host.files.count("obd.log"), c.debug ? 1u : 0u) << what;
    // The LCD's port is opened only with /LCD, whatever /LCDBAUD says.
    int lcd_port = c.elm_port == 0 ? 1 : 0;
    // SerialOpen writes a divisor of at least 1, so 0 shows that the port was left alone.
    EXPECT_EQ(run.machine->uart(lcd_port).divisor() != 0, c.lcd) << what;
  }
}

TEST(Options, HelpTriggersAreWholeArgumentsAsTyped) {
  struct Case {
    std::vector<std::string> args;
    bool help;
  } cases[] = {
      {{"/?"}, true},   {{"-?"}, true},  {{"?"}, true},    {{"/DEBUG", "/?"}, true},
      {{"/??"}, false}, {{"x?"}, false}, {{"/? "}, false}, {{"/COM2", "-?", "/LCD"}, true},
  };
  for (const Case& c : cases) {
    ChipRun run(c.args);
    EXPECT_EQ(run.Run(), 0);
    // Searching backwards from position 0 can match just there, which makes this a test for how
    // the text begins.
    bool help = run.host.console.rfind(kHelpFirstLines, 0) == 0;
    EXPECT_EQ(help, c.help) << c.args.front();
    if (c.help) {
      EXPECT_TRUE(run.host.files.empty()) << "no log with the help screen";
      EXPECT_TRUE(run.elm.received.empty()) << "no port with the help screen";
      EXPECT_EQ(std::count(run.host.console.begin(), run.host.console.end(), '\n'), 20);
    }
  }
}

TEST(Options, HelpScreenLines) {
  ChipRun run({"/?"});
  run.Run();
  const std::string& out = run.host.console;
  EXPECT_NE(out.find("\n Copyright"), std::string::npos);
  EXPECT_NE(out.find("\n\n QUIVELAN [/COM2] [/LCD] [/LCDBAUD=b] [/DEBUG] [/?]\n"), std::string::npos);
  EXPECT_NE(out.find("\n  /LCDBAUD=b  Specifies the transmission rate to the optional optional LCD\n"),
            std::string::npos);
  EXPECT_NE(out.find("\n  /DEBUG      Logs data received from the Elm32x device to \"obd.log\".\n"), std::string::npos);
  const std::string last = "\n  /?          Displays this help screen.\n";
  // The size test comes first, since a shorter output would make the unsigned subtraction wrap.
  EXPECT_TRUE(out.size() > last.size() && out.substr(out.size() - last.size()) == last) << out;
}

TEST(StartUp, BannerAndDetection) {
  ChipRun run({});
  EXPECT_EQ(run.Run(), 0);
  EXPECT_EQ(run.host.console, "\nQuivelan, Version 0.96\n  Elm32x device detected.\n  No joystick found.\n");
  EXPECT_EQ(run.elm.lines, (std::vector<std::string>{"ATZ", "ATE0"}));
}

TEST(StartUp, TheLinesSettings) {
  ChipRun run({});
  run.Run();
  const pc::Uart8250& u = run.machine->uart(0);
  // 115200 / 12 = 9600 baud, and 0x03 is 8 data bits, no parity, one stop bit. Both can still be
  // read after the run, as SerialClose leaves the divisor and the format bits alone.
  EXPECT_EQ(u.divisor(), 12);
  EXPECT_EQ(u.lcr(), 0x03);
  // Shut down: the port is closed and its vector is the BIOS's again.
  EXPECT_EQ(u.mcr(), 0);
  EXPECT_EQ(u.ier(), 0);
  EXPECT_NE(run.machine->GetVector(pc::uart::kCom1Vector).segment, pc::Machine::kProgramCodeSegment);
  EXPECT_TRUE(run.machine->pic().imr() & pc::pic::IrqBit(pc::uart::kCom1Irq));
}

TEST(StartUp, NoInterfaceWithDebugEndsWithCodeOne) {
  ProgramRun run({"/DEBUG"});
  pc::Time start = run.machine->Now();
  EXPECT_EQ(run.Run(), 1);
  // Measured on the simulated machine's clock: detection has to wait at least three seconds before
  // it gives up.
  EXPECT_GE(run.machine->Now() - start, pc::Seconds(3));
  EXPECT_EQ(run.host.console,
            "\nQuivelan, Version 0.96\n  Debug Mode Enabled\n"
            "  DEBUG: Response to ATZ command never came.\n"
            "  DEBUG: Unexpected response to ATZ command.\n"
            "  Warning: Timeout during ELM32x detection.\n"
            "  Warning: Elm32x device not detected!\n");
  // The log ends its lines in CR LF and adds the result received, empty here; the console shows
  // neither.
  EXPECT_EQ(run.host.files["obd.log"],
            "DEBUG: Response to ATZ command never came.\r\n"
            "DEBUG: Unexpected response to ATZ command.  Result=\"\"\r\n");
  EXPECT_NE(run.machine->GetVector(pc::uart::kCom1Vector).segment, pc::Machine::kProgramCodeSegment);
}

TEST(StartUp, FatalIoErrorsEndWithTheirNumber) {
  // An error number of 0 injects nothing. Each case sets one fault, whose number must come back
  // both as the exit code and in the runtime error text.
  struct Case {
    const char* what;
    uint16_t create_error, write_error, console_error;
    int want;
  } cases[] = {
      {"log cannot be created", 5, 0, 0, 5},
      {"disk full while logging", 0, 101, 0, 101},
      {"standard output closed", 0, 0, 6, 6},
  };
  for (const Case& c : cases) {
    // /DEBUG makes the program write the log, without which the first two faults would not be met.
    ChipRun run({"/DEBUG"});
    if (c.create_error) run.host.refuse["obd.log"] = c.create_error;
    if (c.write_error) run.host.full["obd.log"] = c.write_error;
    run.host.console_error = c.console_error;
    EXPECT_EQ(run.Run(), c.want) << c.what;
    EXPECT_NE(run.host.errors.find("Runtime error " + std::to_string(c.want)), std::string::npos) << c.what;
    // Whatever had been opened is closed again.
    EXPECT_NE(run.machine->GetVector(pc::uart::kCom1Vector).segment, pc::Machine::kProgramCodeSegment) << c.what;
    // SerialClose writes 0 to MCR, so DTR, RTS and OUT2 are all down after the failed run.
    EXPECT_EQ(run.machine->uart(0).mcr(), 0) << c.what;
  }
}

}  // namespace
