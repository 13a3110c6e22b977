// The real program started in a terminal it cannot draw on: refused at once, in one
// line, before anything typed there can reach a menu that nobody sees.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/subprocess.h"

namespace {

struct UnfitTerminal {
  const char* name;
  std::string term;
  int rows, columns;
  const char* said;  // in the one line
};

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

void PrintTo(const UnfitTerminal& c, std::ostream* os) { *os << c.name; }

class UnfitTerminalTest : public testing::TestWithParam<UnfitTerminal> {};

// Down, Enter, Left, Enter, Enter, Esc typed at once: on the menu they would ask to
// clear, say yes, take the notice and quit. None may reach the car.
TEST_P(UnfitTerminalTest, IsRefusedBeforeAKeyIsTaken) {
  const UnfitTerminal& c = GetParam();
  char dir_template[] = "/tmp/quivelan-unfit-XXXXXX";
  ASSERT_NE(::mkdtemp(dir_template), nullptr);
  const std::string dir = dir_template;
  const std::string trace = dir + "/run.trace";
  const std::vector<std::string> env = {
      "LANG=C.UTF-8", "TERM=" + c.term, "QUIVELAN_TRACE=" + trace,
      std::string("QUIVELAN_CAR=") + QUIVELAN_SOURCE_DIR + "/tests/e2e/quick-car.toml"};
  testing_support::TerminalSetup setup;
  setup.rows = c.rows;
  setup.columns = c.columns;
  setup.typed = "\x1b[B\r\x1b[D\r\r\x1b";
  testing_support::ProcessResult run =
      testing_support::RunProcess(QUIVELAN_BINARY, {}, env, testing_support::StandardOutput::kTerminal, setup);
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  EXPECT_EQ(run.err.rfind("quivelan: this terminal cannot show the screen (", 0), 0u) << run.err;
  EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
  EXPECT_EQ(run.out, "") << "nothing drawn, nothing started";
  EXPECT_EQ(ReadWhole(trace).find("04"), std::string::npos) << "the chip heard no clear";

  // The help screen needs no screen, and a script stands in for the user.
  testing_support::ProcessResult help =
      testing_support::RunProcess(QUIVELAN_BINARY, {"/?"}, env, testing_support::StandardOutput::kTerminal, setup);
  EXPECT_EQ(help.exit_code, 0) << help.err;
  EXPECT_NE(help.out.find("Quivelan V0.96"), std::string::npos) << help.out;
  std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Terminals, UnfitTerminalTest,
    testing::Values(UnfitTerminal{"UnknownType", "nosuchterm", 25, 80, "TERM=nosuchterm, a type this computer has"},
                    UnfitTerminal{"NewTypeOverSsh", "xterm-ghostty", 25, 80, "TERM=xterm-ghostty"},
                    UnfitTerminal{"Dumb", "dumb", 25, 80, "TERM=dumb"},
                    UnfitTerminal{"TooManyRows", "xterm-256color", 32768, 80, "80x32768, more than 32767"},
                    UnfitTerminal{"TooManyColumns", "xterm-256color", 25, 40000, "40000x25, more than 32767"}),
    [](const testing::TestParamInfo<UnfitTerminal>& info) { return std::string(info.param.name); });

}  // namespace
