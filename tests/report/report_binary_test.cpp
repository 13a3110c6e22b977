// The installed shape of quivelan-report: the real binary, as a script runs it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "support/subprocess.h"

namespace {

using testing_support::RunProcess;

TEST(ReportBinary, ExitCodesAndStreamsAsAScriptSeesThem) {
  // Headless on the built-in car: the JSON alone on standard output, nothing on error.
  testing_support::ProcessResult json = RunProcess(QUIVELAN_REPORT_BINARY, {"--json"}, {});
  EXPECT_EQ(json.exit_code, 0);
  EXPECT_EQ(json.out.substr(0, 2), "{\n");
  EXPECT_EQ(json.out.substr(json.out.size() - 2), "}\n");
  EXPECT_EQ(json.err, "");

  testing_support::ProcessResult none = RunProcess(QUIVELAN_REPORT_BINARY, {}, {"QUIVELAN_COM1=none"});
  EXPECT_EQ(none.exit_code, 1);
  EXPECT_EQ(none.err,
            "  Warning: Timeout during ELM32x detection.\n"
            "quivelan-report: no Elm32x device answered on COM1\n");
  EXPECT_EQ(none.out, "");

  testing_support::ProcessResult wrong = RunProcess(QUIVELAN_REPORT_BINARY, {"--jason"}, {});
  EXPECT_EQ(wrong.exit_code, 2);
  EXPECT_EQ(wrong.out, "");
  EXPECT_EQ(wrong.err, "quivelan-report: unknown option \"--jason\"; quivelan-report /? lists the options\n");

  testing_support::ProcessResult bad_wiring = RunProcess(QUIVELAN_REPORT_BINARY, {}, {"QUIVELAN_COM1=tcp:x"});
  EXPECT_EQ(bad_wiring.exit_code, 2);

  testing_support::ProcessResult version = RunProcess(QUIVELAN_REPORT_BINARY, {"--version"}, {});
  EXPECT_EQ(version.exit_code, 0);
  EXPECT_EQ(version.out, "Quivelan report, Version 0.96\n");
  testing_support::ProcessResult help = RunProcess(QUIVELAN_REPORT_BINARY, {"--help"}, {});
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.out.find(" QUIVELAN-REPORT [--json] [--clear [--yes]] [/COM2] [/?]\n"), std::string::npos);
}

}  // namespace

namespace {

// Everything but the heading, which says when.
std::string Body(const std::string& report) {
  size_t at = report.find('\n');
  return at == std::string::npos ? report : report.substr(at);
}

TEST(ReportBinary, ARecordedSessionReplaysTheSameReport) {
  char dir_template[] = "/tmp/report-trace-XXXXXX";
  std::string dir = ::mkdtemp(dir_template);
  const std::string trace = dir + "/session.trace";
  const std::string car = std::string(QUIVELAN_SOURCE_DIR) + "/examples/full-report.toml";
  testing_support::ProcessResult recorded =
      RunProcess(QUIVELAN_REPORT_BINARY, {}, {"QUIVELAN_CAR=" + car, "QUIVELAN_TRACE=" + trace});
  ASSERT_EQ(recorded.exit_code, 0) << recorded.err;
  ASSERT_NE(recorded.out.find("1HGCV1F33PA000005"), std::string::npos);
  testing_support::ProcessResult replayed = RunProcess(QUIVELAN_REPORT_BINARY, {}, {"QUIVELAN_CAR=" + trace});
  EXPECT_EQ(replayed.exit_code, 0);
  EXPECT_EQ(replayed.err, "");
  EXPECT_EQ(Body(replayed.out), Body(recorded.out));
  std::remove(trace.c_str());
  ::rmdir(dir.c_str());
}

}  // namespace
