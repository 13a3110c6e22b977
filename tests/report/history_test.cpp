// quivelan-report --save and --history: a car's reports kept, a clear between them, the
// history listed with what changed; a file it cannot keep the report in said, exit 1,
// the report still written.
#include "report/history.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "report/report.h"
#include "support/report_run.h"

namespace {

namespace fs = std::filesystem;

// Gives one test a data directory of its own through XDG_DATA_HOME, so the reports saved by one
// run are there for the next and gone with the test. Construct it before any run that saves or
// lists.
struct DataHome {
  DataHome() {
    // mkdtemp writes the unique name over the six X's in place, so this has to be a writable
    // array, not a pointer to a literal.
    char name[] = "/tmp/quivelan-report-history-XXXXXX";
    path = ::mkdtemp(name);
    ::setenv("XDG_DATA_HOME", path.c_str(), 1);
  }
  ~DataHome() {
    ::unsetenv("XDG_DATA_HOME");
    fs::remove_all(path);
  }
  std::string path;
};

struct ReportRun : testing_support::ReportRun {
  ReportRun(std::vector<std::string> args, const std::string& example)
      : testing_support::ReportRun(std::move(args), testing_support::ExampleCar(example)) {}
};

TEST(ReportHistory, AClearBetweenTwoReportsAndTheHistoryOfTheCar) {
  DataHome home;
  {
    // One run leaves two entries for this car: the report before the clear, with its three codes,
    // and the one after it, with none.
    ReportRun run({"--clear", "--yes", "--save"}, "full-report.toml");
    EXPECT_EQ(run.Run(), 0) << run.host.errors;
  }
  {
    ReportRun run({"--save"}, "ready-1999-two-monitors.toml");
    EXPECT_EQ(run.Run(), 0) << run.host.errors;
  }
  ReportRun run({"--history", "1HGCV1F33PA000005"}, "full-report.toml");
  EXPECT_EQ(run.Run(), 0) << run.host.errors;
  // Both entries carry the same time, so the time alone does not tell them apart; the earlier
  // report comes first. The 1999 car, saved in the same history, is left out by the VIN.
  EXPECT_EQ(run.host.console,
            "History of 1HGCV1F33PA000005\n"
            "  2026-01-01 12:00:00  lamp ON   codes P0301 P0420 P0741  not complete: Catalyst, Evaporative system  "
            "420 km since the clear  ready: no\n"
            "  2026-01-01 12:00:00  lamp off  codes none  not complete: Catalyst, Evaporative system  ready: no\n"
            "      since the one before: P0301 gone, P0420 gone, P0741 gone\n");
  // Asked nothing of the adapter.
  EXPECT_TRUE(run.elm->chip().commands().empty());
  // With no VIN given, the history covers both cars: the 1999 one, and the changes of the one that
  // was cleared.
  ReportRun json({"--history", "--json"}, "full-report.toml");
  EXPECT_EQ(json.Run(), 0);
  EXPECT_NE(json.host.console.find("\"vin\": \"1ZVBP52E2XA001999\", \"ready\": true"), std::string::npos);
  EXPECT_NE(json.host.console.find("\"changes\": [\"P0301 gone\", \"P0420 gone\", \"P0741 gone\"]"), std::string::npos);
}

TEST(ReportHistory, AFileThatIsNoDatabaseIsSaidAndTheReportStillWritten) {
  DataHome home;
  fs::create_directories(home.path + "/quivelan");
  std::string file = home.path + "/quivelan/history.db";
  // The temporary stream closes at the end of this statement, so the whole text is on disk before
  // the run opens the file.
  std::ofstream(file) << "not a database\n" << std::string(1000, '-');
  ReportRun run({"--save", "--clear", "--yes"}, "full-report.toml");
  EXPECT_EQ(run.Run(), 1);
  EXPECT_NE(run.host.console.find("Ready for an emissions test: no"), std::string::npos);
  EXPECT_EQ(run.host.errors, "quivelan-report: " + file +
                                 ": not a database of saved reports\n"
                                 "quivelan-report: not cleared, since the report could not be saved\n");
  // Not cleared: the car keeps its codes.
  for (const std::string& c : run.elm->chip().commands()) EXPECT_NE(c, "04");
  // 15 bytes of the first line, newline included, and 1000 dashes: the refused file was neither
  // cut short nor added to.
  EXPECT_EQ(fs::file_size(file), 1015u);
}

}  // namespace
