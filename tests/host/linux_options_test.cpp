#include "host/linux_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/subprocess.h"

namespace {

const std::vector<std::string> kEnv = {"QUIVELAN_COM2=none"};

std::string HelpScreen() { return testing_support::RunProcess(QUIVELAN_BINARY, {"/?"}, kEnv).out; }

struct OptionCase {
  std::vector<std::string> args;
  bool version;  // else the help screen
};

TEST(QuivelanBinary, HelpAndVersionAsLinuxProgramsTakeThem) {
  const std::string help = HelpScreen();
  ASSERT_NE(help.find("Quivelan V0.96"), std::string::npos) << help;
  const OptionCase cases[] = {
      {{"--help"}, false},
      {{"/DEBUG", "--help"}, false},
      {{"--help", "--version"}, false},
      {{"/?", "--version"}, false},
      {{"--version"}, true},
      {{"/com2", "/LCD", "--version"}, true},
      {{"--version", "--help"}, true},
  };
  for (const OptionCase& c : cases) {
    std::string line;
    for (const std::string& a : c.args) line += a + " ";
    SCOPED_TRACE(line);
    testing_support::ProcessResult r = testing_support::RunProcess(QUIVELAN_BINARY, c.args, kEnv);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, c.version ? "Quivelan, Version 0.96\n" : help);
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
