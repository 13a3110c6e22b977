// quivelan-report in a real terminal (tmux), on the real clock: the report as ordinary
// lines, the question of --clear answered at the keyboard, the terminal given back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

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
  char car_template[] = "/tmp/report-e2e-XXXXXX";
  int fd = ::mkstemp(car_template);
  ASSERT_GE(fd, 0);
  ::close(fd);
  const std::string car = car_template;
  std::ofstream(car) << "[chip]\nreset_time = 0.05\nbus_init_time = 0.1\nanswer_time = 0.02\n";
  const std::string key = GetParam();
  {
    Tmux tmux;
    tmux.Start(100, 40, "env QUIVELAN_CAR=" + car + " " + kReport + " --clear");
    ASSERT_TRUE(tmux.WaitFor("every unit? [y/N]", false, 2000)) << tmux.Screen();
    EXPECT_NE(tmux.Screen().find("Vehicle identification number"), std::string::npos) << tmux.Screen();
    tmux.Keys(key);
    ASSERT_TRUE(tmux.WaitFor("run ended: 0, tty modes same", false, 2000)) << tmux.Screen();
    std::string screen = tmux.Screen();
    if (key == "y") {
      EXPECT_NE(screen.find("  the car took the clear\n  Status now:\n    10 engine         lamp off, 0 stored codes"),
                std::string::npos)
          << screen;
    } else {
      EXPECT_NE(screen.find("  Not cleared: the question was answered no."), std::string::npos) << screen;
    }
  }
  std::remove(car.c_str());
}

INSTANTIATE_TEST_SUITE_P(Answers, ReportInATerminal, testing::Values("n", "y"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
