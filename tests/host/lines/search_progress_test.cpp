// The family's line of progress while the chip searches for the car's bus, as a user at
// a terminal sees it, and never where it would spoil a pipe or a file.
#include "host/lines/search_progress.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "support/subprocess.h"

namespace {

using testing_support::StandardOutput;
using testing_support::TerminalSetup;

const std::string kCanCar = std::string("QUIVELAN_CAR=") + QUIVELAN_SOURCE_DIR + "/examples/can-two-codes.toml";
const std::string kShown = "\rquivelan-report: searching for the car's bus (up to 20 s): ";

TEST(ReportBinary, AtATerminalTheBusSearchIsCountedAndWipedBeforeTheReport) {
  const std::string trace = ::testing::TempDir() + "quivelan-progress-" + std::to_string(::getpid()) + ".trace";
  TerminalSetup all;
  all.streams = TerminalSetup::Streams::kAll;
  testing_support::ProcessResult r = testing_support::RunProcess(
      QUIVELAN_REPORT_BINARY, {}, {kCanCar, "TERM=xterm", "QUIVELAN_TRACE=" + trace}, StandardOutput::kTerminal, all);
  EXPECT_EQ(r.exit_code, 0) << r.out;
  // The chip searches for 3 s: a line for each whole second, each over the one before.
  const size_t first = r.out.find(kShown + "1 s");
  ASSERT_NE(first, std::string::npos) << r.out;
  EXPECT_NE(r.out.find(kShown + "2 s", first), std::string::npos) << r.out;
  // Wiped before the report's first line, which starts where the line did.
  const size_t report = r.out.find("Quivelan vehicle report");
  ASSERT_NE(report, std::string::npos) << r.out;
  EXPECT_GT(report, first);
  const std::string before = r.out.substr(0, report);
  const size_t wiped = before.rfind('\r', before.size() - 2);
  ASSERT_NE(wiped, std::string::npos);
  EXPECT_EQ(before.substr(wiped + 1).find_first_not_of(" \r\n"), std::string::npos) << before.substr(wiped);
  EXPECT_NE(r.out.find("P0133"), std::string::npos) << r.out;
  // The trace behind it still heard the line.
  std::ifstream in(trace);
  std::stringstream recorded;
  recorded << in.rdbuf();
  EXPECT_NE(recorded.str().find("SEARCHING..."), std::string::npos) << recorded.str();
  std::remove(trace.c_str());
}

// Standard error a pipe or a file (`2>log`), or no terminal at all: not a byte of it.
TEST(ReportBinary, NoProgressIntoAPipeOrAFile) {
  testing_support::ProcessResult at_terminal =
      testing_support::RunProcess(QUIVELAN_REPORT_BINARY, {}, {kCanCar, "TERM=xterm"}, StandardOutput::kTerminal);
  EXPECT_EQ(at_terminal.exit_code, 0) << at_terminal.err;
  EXPECT_EQ(at_terminal.err.find("searching"), std::string::npos) << at_terminal.err;
  EXPECT_EQ(at_terminal.out.find("searching"), std::string::npos) << at_terminal.out;
  testing_support::ProcessResult piped =
      testing_support::RunProcess(QUIVELAN_REPORT_BINARY, {}, {kCanCar, "QUIVELAN_CLOCK=real"});
  EXPECT_EQ(piped.exit_code, 0) << piped.err;
  EXPECT_EQ(piped.err, "");
}

}  // namespace
