#include "host/linux_options.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "support/subprocess.h"

namespace {

const std::vector<std::string> kEnv = {"QUIVELAN_COM2=none"};

std::string HelpScreen() { return testing_support::RunProcess(QUIVELAN_BINARY, {"/?"}, kEnv).out; }

// What the run printed: the version line, the program's help screen, or that screen
// and the computer's side after it.
enum class Printed { kVersion, kHelp, kLinuxHelp };

struct OptionCase {
  std::vector<std::string> args;
  Printed printed;
};

TEST(QuivelanBinary, HelpAndVersionAsLinuxProgramsTakeThem) {
  const std::string help = HelpScreen();
  ASSERT_NE(help.find("Quivelan V0.96"), std::string::npos) << help;
  const OptionCase cases[] = {
      {{"--help"}, Printed::kLinuxHelp},
      {{"-h"}, Printed::kLinuxHelp},
      {{"/DEBUG", "--help"}, Printed::kLinuxHelp},
      {{"--help", "--version"}, Printed::kLinuxHelp},
      {{"--help", "--bogus"}, Printed::kLinuxHelp},
      {{"/?", "--version"}, Printed::kHelp},
      {{"/?", "-h"}, Printed::kHelp},
      {{"/?", "--bogus"}, Printed::kHelp},
      {{"--version"}, Printed::kVersion},
      {{"/com2", "/LCD", "--version"}, Printed::kVersion},
      {{"--version", "--help"}, Printed::kVersion},
  };
  for (const OptionCase& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    testing_support::ProcessResult r = testing_support::RunProcess(QUIVELAN_BINARY, c.args, kEnv);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
    const std::string expected = c.printed == Printed::kVersion ? "Quivelan, Version 0.96\n"
                                 : c.printed == Printed::kHelp  ? help
                                                                : help + host::LinuxHelp("quivelan");
    EXPECT_EQ(r.out, expected);
  }
}

// Each program's --help, as its user reads it: what that program takes, nothing it does
// not, its own manual page, in lines that fit the screen.
struct ProgramHelp {
  const char* binary;
  const char* program;
  std::vector<const char*> named;
  std::vector<const char*> not_named;
};

TEST(EveryProgram, HelpShowsOnlyItsOwnSettingsAndItsManualPage) {
  const std::vector<const char*> adapter = {"QUIVELAN_COM1=/dev/ttyUSB0@auto",
                                            "QUIVELAN_COM1=/dev/rfcomm0@auto",
                                            "QUIVELAN_COM1=auto",
                                            "tcp:HOST:35000",
                                            "QUIVELAN_TRACE",
                                            "QUIVELAN_CAR"};
  const std::vector<const char*> screen = {"/LCD", "QUIVELAN_JOYSTICK", "QUIVELAN_GAMEPAD", "NO_COLOR", "80x25"};
  std::vector<const char*> quivelan = adapter, report = adapter;
  quivelan.insert(quivelan.end(), screen.begin(), screen.end());
  quivelan.push_back("man quivelan\n");
  std::vector<const char*> live = report;
  report.insert(report.end(), {"--json", "--clear", "/COM2", "QUIVELAN_COM2", "man quivelan-report\n"});
  live.insert(live.end(), {"--pids LIST", "--csv", "/COM2", "QUIVELAN_COM2", "man quivelan-live\n"});
  const ProgramHelp cases[] = {
      {QUIVELAN_BINARY, "quivelan", quivelan, {"man quivelan-"}},
      {QUIVELAN_REPORT_BINARY, "quivelan-report", report, screen},
      {QUIVELAN_LIVE_BINARY, "quivelan-live", live, screen},
      {QUIVELAN_ELMSIM_BINARY,
       "quivelan-elmsim",
       {"--pty", "--tcp PORT", "--car FILE", "man quivelan-elmsim\n"},
       {"QUIVELAN_COM1", "/LCD", "QUIVELAN_JOYSTICK"}},
  };
  for (const ProgramHelp& c : cases) {
    SCOPED_TRACE(c.program);
    testing_support::ProcessResult r = testing_support::RunProcess(c.binary, {"--help"}, kEnv);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
    for (const char* named : c.named) EXPECT_NE(r.out.find(named), std::string::npos) << named << "\n" << r.out;
    for (const char* other : c.not_named) EXPECT_EQ(r.out.find(other), std::string::npos) << other << "\n" << r.out;
    if (c.binary == std::string(QUIVELAN_ELMSIM_BINARY)) continue;  // its usage is of its own
    const std::string linux_part = host::LinuxHelp(c.program);
    EXPECT_TRUE(r.out.ends_with(linux_part));
    // The Linux part fits the screen; so does the whole of the two programs' help that
    // began on one (quivelan's screen, the report's).
    const std::string& fits = c.binary == std::string(QUIVELAN_LIVE_BINARY) ? linux_part : r.out;
    size_t start = 0;
    for (size_t end; (end = fits.find('\n', start)) != std::string::npos; start = end + 1) {
      EXPECT_LE(end - start, 79u) << fits.substr(start, end - start);
    }
    EXPECT_EQ(start, fits.size()) << "the last line ends in a newline";
  }
}

// A "--" word the program does not know is refused in one line; the DOS options keep
// their rule (what the program does not know it ignores).
TEST(QuivelanBinary, AnUnknownLinuxOptionIsOneLineAndExitTwo) {
  const std::vector<std::string> cases[] = {{"--colour"}, {"/DEBUG", "--HELP"}, {"--versions", "/?"}, {"--"}};
  for (const std::vector<std::string>& args : cases) {
    SCOPED_TRACE(args[0]);
    testing_support::ProcessResult r = testing_support::RunProcess(QUIVELAN_BINARY, args, kEnv);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.starts_with("quivelan: unknown option ")) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
  }
  testing_support::ProcessResult dos = testing_support::RunProcess(QUIVELAN_BINARY, {"-x", "/?"}, kEnv);
  EXPECT_EQ(dos.exit_code, 0);
  EXPECT_EQ(dos.out, HelpScreen());
}

// Into a pipe whose reader has gone (`quivelan --help | head -1`) the run ends as a
// filter would, without a word; onto a device that takes nothing it says so and fails.
TEST(QuivelanBinary, HelpAndVersionIntoAClosedPipeOrAFullDevice) {
  using testing_support::StandardOutput;
  for (const char* option : {"--help", "--version", "/?"}) {
    SCOPED_TRACE(option);
    testing_support::ProcessResult gone =
        testing_support::RunProcess(QUIVELAN_BINARY, {option}, kEnv, StandardOutput::kClosedPipe);
    EXPECT_EQ(gone.exit_code, 128 + SIGPIPE);
    EXPECT_EQ(gone.err, "");
    testing_support::ProcessResult full =
        testing_support::RunProcess(QUIVELAN_BINARY, {option}, kEnv, StandardOutput::kFull);
    EXPECT_NE(full.exit_code, 0);
    EXPECT_NE(full.err, "");
    EXPECT_EQ(full.err.find('\n'), full.err.size() - 1) << full.err;
  }
}

// A terminal that curses cannot draw on: one line says why and what to set, at once,
// and not a headless run that nobody can answer. The help screen needs no screen.
TEST(QuivelanBinary, ADumbTerminalSaysWhatToSet) {
  using testing_support::StandardOutput;
  for (const char* term : {"TERM=dumb", "NO_TERM=1"}) {
    SCOPED_TRACE(term);
    std::vector<std::string> env = kEnv;
    env.push_back(term);
    testing_support::ProcessResult r = testing_support::RunProcess(QUIVELAN_BINARY, {}, env, StandardOutput::kTerminal);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find("cannot show the screen"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("set TERM"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    EXPECT_EQ(r.err.find("headless"), std::string::npos) << r.err;
    testing_support::ProcessResult help =
        testing_support::RunProcess(QUIVELAN_BINARY, {"/?"}, env, StandardOutput::kTerminal);
    EXPECT_EQ(help.exit_code, 0);
    EXPECT_NE(help.out.find("Quivelan V0.96"), std::string::npos) << help.out;
  }
}

// Options the design ignores stay ignored; only the two whole words are taken.
TEST(TakeLinuxOptions, LeavesEverythingElseToTheProgram) {
  std::vector<std::string> args = {"--HELP", "-help", "--versions", "/DEBUG"};
  const std::vector<std::string> before = args;
  EXPECT_EQ(host::TakeLinuxOptions(&args), host::LinuxOption::kNone);
  EXPECT_EQ(args, before);
  args = {"/LCD", "--help", "--help"};
  EXPECT_EQ(host::TakeLinuxOptions(&args), host::LinuxOption::kNone);
  EXPECT_EQ(args, (std::vector<std::string>{"/LCD", "/?", "--help"}));
}

TEST(ElmSimBinary, HelpAndVersionGoToStandardOutput) {
  testing_support::ProcessResult help =
      testing_support::RunProcess(QUIVELAN_ELMSIM_BINARY, {"--tcp", "x", "--help"}, {});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_TRUE(help.out.starts_with("usage: quivelan-elmsim")) << help.out;
  EXPECT_EQ(help.err, "");
  testing_support::ProcessResult version = testing_support::RunProcess(QUIVELAN_ELMSIM_BINARY, {"--version"}, {});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out, "quivelan-elmsim (Quivelan, Version 0.96)\n");
}

}  // namespace
