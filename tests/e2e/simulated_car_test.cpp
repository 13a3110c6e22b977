// The real program on the built-in simulated car says so on standard error before its
// screen starts, where a person with an adapter plugged in reads it; the screen and the
// exit code are the design's.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/subprocess.h"

namespace {

using testing_support::StandardOutput;

struct SimulatedCase {
  const char* what;
  std::vector<std::string> args;
  std::vector<std::string> env;
  StandardOutput output;
  const char* said;  // the line's variable; null: no line
  int exit_code;
};

void PrintTo(const SimulatedCase& c, std::ostream* os) { *os << c.what; }

class SimulatedCarTest : public testing::TestWithParam<SimulatedCase> {};

TEST_P(SimulatedCarTest, IsSaidBeforeTheScreen) {
  const SimulatedCase& c = GetParam();
  std::vector<std::string> env = {"LANG=C.UTF-8", "TERM=xterm-256color",
                                  std::string("QUIVELAN_CAR=") + QUIVELAN_SOURCE_DIR + "/tests/e2e/quick-car.toml"};
  env.insert(env.end(), c.env.begin(), c.env.end());
  testing_support::TerminalSetup setup;
  setup.rows = 25;
  setup.columns = 80;
  setup.typed = "\x1b";  // Esc: quit at the menu
  testing_support::ProcessResult run = testing_support::RunProcess(QUIVELAN_BINARY, c.args, env, c.output, setup);
  EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
  const std::string line = "quivelan: the car is the built-in simulated one, not one on an adapter; ";
  if (c.said == nullptr) {
    EXPECT_EQ(run.err.find("simulated"), std::string::npos) << run.err;
  } else {
    EXPECT_EQ(run.err.rfind(line + c.said + "=/dev/ttyUSB0@auto", 0), 0u) << run.err;
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line\n" << run.err;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Runs, SimulatedCarTest,
    testing::Values(SimulatedCase{"ByDefault", {}, {}, StandardOutput::kTerminal, "QUIVELAN_COM1", 0},
                    SimulatedCase{"ByChoice", {}, {"QUIVELAN_COM1=elm"}, StandardOutput::kTerminal, "QUIVELAN_COM1", 0},
                    SimulatedCase{"OnComTwo",
                                  {"/COM2"},
                                  {"QUIVELAN_COM1=none", "QUIVELAN_COM2=elm"},
                                  StandardOutput::kTerminal,
                                  "QUIVELAN_COM2",
                                  0},
                    SimulatedCase{"NoChip", {}, {"QUIVELAN_COM1=none"}, StandardOutput::kTerminal, nullptr, 1},
                    SimulatedCase{"TheHelpScreen", {"/?"}, {}, StandardOutput::kTerminal, nullptr, 0},
                    // Nobody at a terminal: a script's run stays as it was.
                    SimulatedCase{"IntoAPipe", {}, {}, StandardOutput::kPipe, nullptr, 255}),
    [](const testing::TestParamInfo<SimulatedCase>& info) { return std::string(info.param.what); });

}  // namespace
