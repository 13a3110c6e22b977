// quivelan-live as a process: a log of the drive headless on the virtual clock, its
// chart from the file, and the options that need no car.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "support/subprocess.h"
#include "support/temp_dir.h"

namespace {

using testing_support::RunProcess;

// Both macros must expand to string literals from outside this code; kLive is the program that
// each RunProcess call starts.
const std::string kLive = QUIVELAN_LIVE_BINARY;
// One NAME=value entry for RunProcess's third argument. Runs given {} instead get no simulated
// drive from this test.
const std::string kDrive = std::string("QUIVELAN_CAR=") + QUIVELAN_SOURCE_DIR + "/examples/drive.toml";

TEST(LiveBinary, ALogOfTheDriveThenItsChart) {
  testing_support::TempDir dir("live-log");
  ASSERT_TRUE(dir.ok());
  // The first run writes this path and the second reads it, so the order of the two runs matters.
  const std::string name = dir.File("drive.csv");
  testing_support::ProcessResult run =
      RunProcess(kLive, {"--pids", "rpm,speed,coolant", "--for", "120", "--csv", name}, {kDrive});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.out, "") << "the log goes to its file";
  std::ifstream in(name);
  std::string header;
  std::getline(in, header);
  EXPECT_EQ(header, "time (s),rpm (rpm),speed (km/h),coolant (C)");
  testing_support::ProcessResult plot = RunProcess(kLive, {"--plot", name}, {});
  EXPECT_EQ(plot.exit_code, 0) << plot.err;
  // rfind with position 0 tries only the start, so 0 means the output begins with the tag.
  EXPECT_EQ(plot.out.rfind("<svg ", 0), 0u);
  EXPECT_NE(plot.out.find(">speed (km/h)</text>"), std::string::npos);
  // Seven characters are the six of the closing tag plus its newline, so nothing may follow the
  // chart.
  EXPECT_EQ(plot.out.substr(plot.out.size() - 7), "</svg>\n");
}

TEST(LiveBinary, WhatNeedsNoCar) {
  EXPECT_EQ(RunProcess(kLive, {"--version"}, {}).out, "Quivelan live, Version 0.96\n");
  testing_support::ProcessResult missing = RunProcess(kLive, {"--plot", "/nonexistent/drive.csv"}, {});
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_EQ(missing.err, "quivelan-live: cannot read /nonexistent/drive.csv: No such file or directory\n");
  testing_support::ProcessResult alone = RunProcess(kLive, {"--plot", "a.csv", "--for", "3"}, {});
  EXPECT_EQ(alone.exit_code, 2);
  // The drive is supplied here, so the refusal can only concern the option itself.
  testing_support::ProcessResult unknown = RunProcess(kLive, {"--fast"}, {kDrive});
  EXPECT_EQ(unknown.exit_code, 2);
  EXPECT_NE(unknown.err.find("unknown option \"--fast\""), std::string::npos) << unknown.err;
}

}  // namespace
