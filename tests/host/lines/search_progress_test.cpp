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

// quivelan-live too, before its table takes the screen; and never quivelan, whose
// screens are its own.
TEST(EveryProgram, OnlyTheFamilyCountsTheSearch) {
  const std::string drive = std::string("QUIVELAN_CAR=") + QUIVELAN_SOURCE_DIR + "/examples/drive.toml";
  TerminalSetup all;
  all.streams = TerminalSetup::Streams::kAll;
  testing_support::ProcessResult live = testing_support::RunProcess(
      QUIVELAN_LIVE_BINARY, {"--for", "1"}, {drive, "TERM=xterm"}, StandardOutput::kTerminal, all);
  EXPECT_EQ(live.exit_code, 0);
  const size_t shown = live.out.find("\rquivelan-live: searching for the car's bus (up to 20 s): 1 s");
  EXPECT_NE(shown, std::string::npos) << live.out;
  EXPECT_LT(shown, live.out.find("\x1b[?1049h")) << "after the table took the screen";
  // quivelan at a terminal reading the codes of a car whose chip searches, then leaving.
  const std::string keys = ::testing::TempDir() + "quivelan-progress-" + std::to_string(::getpid()) + ".keys";
  std::ofstream(keys) << "wait-for \"Read Trouble Codes\"\nkey Enter\nwait 5000\nkey Esc\nwait 500\nkey Esc\n"
                         "wait 500\nkey Esc\n";
  const std::string trace = keys + ".trace";
  testing_support::ProcessResult quivelan = testing_support::RunProcess(
      QUIVELAN_BINARY, {},
      {kCanCar, "QUIVELAN_COM2=none", "TERM=xterm", "QUIVELAN_SCRIPT=" + keys, "QUIVELAN_TRACE=" + trace},
      StandardOutput::kTerminal, all);
  std::ifstream in(trace);
  std::stringstream recorded;
  recorded << in.rdbuf();
  EXPECT_NE(recorded.str().find("SEARCHING..."), std::string::npos) << "the chip searched: " << recorded.str();
  EXPECT_EQ(quivelan.out.find("searching for the car's bus"), std::string::npos) << quivelan.out;
  std::remove(keys.c_str());
  std::remove(trace.c_str());
}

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
