// quivelan-report in a real terminal (tmux), on the real clock: the report as ordinary
// lines, the question of --clear answered at the keyboard, the terminal given back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "support/temp_dir.h"
#include "support/tmux.h"

namespace {

using testing_support::Tmux;

const std::string kReport = std::string(QUIVELAN_REPORT_BINARY);

// Each answer in a run of its own, side by side: a whole report at 9600 baud takes a
// second or more.
class ReportInATerminal : public testing::TestWithParam<const char*> {};

TEST_P(ReportInATerminal, TheClearIsAskedAndNoUnlessY) {
  if (!Tmux::Installed()) GTEST_SKIP() << "tmux is not installed";
  // The demo car with a quick chip: the real clock need not wait out a real one's times.
  testing_support::TempDir dir("report-e2e");
  ASSERT_TRUE(dir.ok());
  const std::string car = dir.Write("car.toml", "[chip]\nreset_time = 0.05\nbus_init_time = 0.1\nanswer_time = 0.02\n");
  const std::string key = GetParam();
  {
    Tmux tmux;
    tmux.Start(100, 40, "env QUIVELAN_CAR=" + car + " " + kReport + " --clear");
    ASSERT_TRUE(tmux.WaitFor("every unit? [y/N]", false, 2000)) << tmux.Screen();
    EXPECT_NE(tmux.Screen().find("Vehicle identification number"), std::string::npos) << tmux.Screen();
    tmux.Keys(key);
    // No is an answer, but the car is not cleared: a script is told.
    ASSERT_TRUE(tmux.WaitFor(key == "y" ? "run ended: 0, tty modes same" : "run ended: 4, tty modes same", false, 2000))
        << tmux.Screen();
    std::string screen = tmux.Screen();
    if (key == "y") {
      EXPECT_NE(screen.find("  the car took the clear\n  Status now:\n    10 engine         lamp off, 0 stored codes"),
                std::string::npos)
          << screen;
    } else {
      EXPECT_NE(screen.find("  Not cleared: the question was answered no."), std::string::npos) << screen;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Answers, ReportInATerminal, testing::Values("n", "y"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// What the trace of a run says the chip was sent, each burst's text joined.
std::string SentToTheChip(const std::string& trace) {
  std::ifstream in(trace);
  std::string line, sent;
  while (std::getline(in, line)) {
    const size_t at = line.find(" tx \"");
    if (at != std::string::npos && line.back() == '"') sent += line.substr(at + 5, line.size() - at - 6);
  }
  return sent;
}

// A chip slow to wake: the report comes seconds after the start, as on a real car.
const char* const kSlowChip = "[chip]\nreset_time = 1.5\nbus_init_time = 0.1\nanswer_time = 0.02\n";

// A Y typed while the report is still being read, before the question shows, is no
// answer to it: the run waits for a key typed after, and N keeps the car as it was.
TEST(ReportInATerminal, AKeyTypedBeforeTheQuestionIsNoAnswer) {
  if (!Tmux::Installed()) GTEST_SKIP() << "tmux is not installed";
  testing_support::TempDir dir;
  ASSERT_TRUE(dir.ok());
  const std::string car = dir.Write("car.toml", kSlowChip), trace = dir.File("run.trace");
  Tmux tmux;
  tmux.Start(100, 40, "env QUIVELAN_CAR=" + car + " QUIVELAN_TRACE=" + trace + " " + kReport + " --clear");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  tmux.Keys("y");
  ASSERT_EQ(tmux.Screen().find("[y/N]"), std::string::npos) << "typed before the question\n" << tmux.Screen();
  ASSERT_TRUE(tmux.WaitFor("every unit? [y/N]", false, 2000)) << tmux.Screen();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(tmux.Screen().find("run ended"), std::string::npos) << "still waiting for its answer\n" << tmux.Screen();
  tmux.Keys("n");
  ASSERT_TRUE(tmux.WaitFor("run ended: 4, tty modes same", false, 2000)) << tmux.Screen();
  EXPECT_NE(tmux.Screen().find("[y/N] n\n"), std::string::npos) << tmux.Screen();
  const std::string sent = SentToTheChip(trace);
  EXPECT_NE(sent.find("09 02\\r"), std::string::npos) << sent;
  EXPECT_EQ(sent.find("\\r04\\r"), std::string::npos) << sent;
}

// Standard output into a file: the question and its answer on the terminal, through
// standard error, and the report alone in the file.
TEST(ReportInATerminal, IntoAFileTheQuestionIsAskedAtTheTerminal) {
  if (!Tmux::Installed()) GTEST_SKIP() << "tmux is not installed";
  testing_support::TempDir dir;
  ASSERT_TRUE(dir.ok());
  const std::string car = dir.Write("car.toml", "[chip]\nreset_time = 0.05\nbus_init_time = 0.1\nanswer_time = 0.02\n");
  const std::string report = dir.File("car.txt");
  Tmux tmux;
  tmux.Start(100, 40, "env QUIVELAN_CAR=" + car + " " + kReport + " --clear > " + report);
  ASSERT_TRUE(tmux.WaitFor("every unit? [y/N]", false, 2000)) << tmux.Screen();
  tmux.Keys("y");
  ASSERT_TRUE(tmux.WaitFor("run ended: 0, tty modes same", false, 2000)) << tmux.Screen();
  EXPECT_NE(tmux.Screen().find("[y/N] y\n"), std::string::npos) << tmux.Screen();
  EXPECT_EQ(tmux.Screen().find("Vehicle identification number"), std::string::npos) << tmux.Screen();
  std::ifstream in(report);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("Vehicle identification number"), std::string::npos) << text;
  EXPECT_NE(text.find("  the car took the clear\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("[y/N]"), std::string::npos) << text;
}

}  // namespace
