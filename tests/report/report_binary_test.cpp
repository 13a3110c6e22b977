// The installed shape of quivelan-report: the real binary, as a script runs it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/subprocess.h"
#include "support/temp_dir.h"

namespace {

using testing_support::RunProcess;

// Starts the real program as a child process with arguments and environment settings, as a script
// would, and checks the exit code, standard output and standard error apart from each other. The
// second test records a run into a trace file, gives that trace back as the car, and compares the
// two reports without their headings.
TEST(ReportBinary, ExitCodesAndStreamsAsAScriptSeesThem) {
  // Headless on the built-in car: the JSON alone on standard output, nothing on error.
  testing_support::ProcessResult json = RunProcess(QUIVELAN_REPORT_BINARY, {"--json"}, {});
  EXPECT_EQ(json.exit_code, 0);
  EXPECT_EQ(json.out.substr(0, 2), "{\n");
  EXPECT_EQ(json.out.substr(json.out.size() - 2), "}\n");
  EXPECT_EQ(json.err, "");

  // Here the setting itself is valid and the port has nothing on it, which is exit code 1; a
  // setting that makes no sense, as further down, is 2.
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
  // The result starts at the newline itself, so two runs made at different seconds compare equal;
  // a text of one line comes back whole.
  size_t at = report.find('\n');
  return at == std::string::npos ? report : report.substr(at);
}

TEST(ReportBinary, ARecordedSessionReplaysTheSameReport) {
  testing_support::TempDir dir("report-trace");
  ASSERT_TRUE(dir.ok());
  const std::string trace = dir.File("session.trace");
  const std::string car = std::string(QUIVELAN_SOURCE_DIR) + "/examples/full-report.toml";
  testing_support::ProcessResult recorded =
      RunProcess(QUIVELAN_REPORT_BINARY, {}, {"QUIVELAN_CAR=" + car, "QUIVELAN_TRACE=" + trace});
  ASSERT_EQ(recorded.exit_code, 0) << recorded.err;
  ASSERT_NE(recorded.out.find("1HGCV1F33PA000005"), std::string::npos);
  testing_support::ProcessResult replayed = RunProcess(QUIVELAN_REPORT_BINARY, {}, {"QUIVELAN_CAR=" + trace});
  EXPECT_EQ(replayed.exit_code, 0);
  EXPECT_EQ(replayed.err, "");
  EXPECT_EQ(Body(replayed.out), Body(recorded.out));
}

}  // namespace

namespace {

using testing_support::StandardOutput;
using testing_support::TempDir;

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Whether the chip was sent the clear, as the trace of the line has it: what went out,
// each burst's text joined (a command may go in two), holds the command "04".
bool ClearSent(const std::string& trace) {
  std::istringstream lines(ReadWhole(trace));
  std::string line, sent = "\\r";
  while (std::getline(lines, line)) {
    const size_t at = line.find(" tx \"");
    if (at != std::string::npos && line.back() == '"') sent += line.substr(at + 5, line.size() - at - 6);
  }
  return sent.find("\\r04\\r") != std::string::npos;
}

struct ExitCase {
  const char* what;
  std::vector<std::string> args;
  std::string car;               // added to the demo car; empty: the demo car itself
  std::vector<std::string> env;  // beside the car and the trace
  int exit_code;
  const char* said;  // in standard error; "" for nothing at all
  const char* out;   // the start of standard output
  bool cleared = false;
};

void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.what; }

class ReportExitCodes : public testing::TestWithParam<ExitCase> {};

// A script goes by the code alone: each says one thing, and the clear's only when the
// status after it shows it.
TEST_P(ReportExitCodes, SayWhatHappened) {
  const ExitCase& c = GetParam();
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  std::vector<std::string> env = c.env;
  env.push_back("QUIVELAN_TRACE=" + dir.File("run.trace"));
  if (!c.car.empty()) env.push_back("QUIVELAN_CAR=" + dir.Write("car.toml", c.car));
  testing_support::ProcessResult run = RunProcess(QUIVELAN_REPORT_BINARY, c.args, env);
  EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
  if (*c.said == '\0') {
    EXPECT_EQ(run.err, "");
  } else {
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    // Each line of its own says whose it is, and no byte of the command line drives the terminal.
    EXPECT_NE(run.err.find("quivelan-report: "), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("quivelan: "), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
  }
  EXPECT_EQ(run.out.substr(0, std::string(c.out).size()), c.out) << run.out;
  EXPECT_EQ(ClearSent(dir.File("run.trace")), c.cleared);
}

const char* const kNoAnswerTo03 = "[[fault]]\nrequest = \"03\"\nkind = \"no_answer\"\n";
const char* const kClearRefused = "[[car.unit]]\nlamp = true\ncodes = [\"P0301\"]\nnegative = { \"04\" = 0x22 }\n";
// The clear answered, but a code is back at once.
const char* const kCodeComesBack =
    "[[fault]]\nrequest = \"01 01\"\nkind = \"reply\"\nnth = 2\ntext = \"48 6B 10 41 01 81 07 65 04 F6\"\n";
const char* const kNoAdapterDocument =
    "{\n  \"report\": \"quivelan-report\", \"version\": \"0.96\",\n  \"adapter\": null, \"error\": ";

INSTANTIATE_TEST_SUITE_P(
    Cases, ReportExitCodes,
    testing::Values(
        ExitCase{"AllRead", {}, "", {}, 0, "", "Quivelan vehicle report, "},
        ExitCase{"AllReadAndCleared", {"--clear", "--yes"}, "", {}, 0, "", "Quivelan vehicle report, ", true},
        ExitCase{"NothingAnswers", {}, "", {"QUIVELAN_COM1=none"}, 1, "no Elm32x device answered on COM1", ""},
        ExitCase{"NothingAnswersAsJson",
                 {"--json"},
                 "",
                 {"QUIVELAN_COM1=none"},
                 1,
                 "no Elm32x device answered on COM1",
                 kNoAdapterDocument},
        ExitCase{"NoSuchDevice",
                 {"--json"},
                 "",
                 {"QUIVELAN_COM1=/dev/no-such-adapter"},
                 1,
                 "QUIVELAN_COM1=/dev/no-such-adapter: No such file or directory",
                 kNoAdapterDocument},
        ExitCase{"AWrongOption", {"--jason"}, "", {}, 2, "unknown option \"--jason\"", ""},
        ExitCase{"AnOptionThatWouldSetTheTitle",
                 {"--\xff\x1b]0;t\x07"},
                 "",
                 {},
                 2,
                 "unknown option \"--\\xFF\\x1B]0;t\\x07\"",
                 ""},
        ExitCase{"PartUnread", {}, kNoAnswerTo03, {}, 3, "", "Quivelan vehicle report, "},
        ExitCase{"PartUnreadAsJson", {"--json"}, kNoAnswerTo03, {}, 3, "", "{\n"},
        ExitCase{"ClearRefused", {"--clear", "--yes"}, kClearRefused, {}, 4, "", "Quivelan vehicle report, ", true},
        ExitCase{"ClearNotShownByTheStatus",
                 {"--clear", "--yes"},
                 kCodeComesBack,
                 {},
                 4,
                 "",
                 "Quivelan vehicle report, ",
                 true}),
    [](const testing::TestParamInfo<ExitCase>& info) { return std::string(info.param.what); });

struct UnwrittenCase {
  const char* what;
  bool json;
  StandardOutput output;
};

void PrintTo(const UnwrittenCase& c, std::ostream* os) { *os << c.what; }

class ReportBeforeTheClear : public testing::TestWithParam<UnwrittenCase> {};

// The car as it was is out, whole, before "04" can erase it: where it cannot be
// written, nothing is cleared, the process is not killed by the pipe, and the code says so.
TEST_P(ReportBeforeTheClear, AReportThatCannotBeWrittenClearsNothing) {
  const UnwrittenCase& c = GetParam();
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  std::vector<std::string> args = {"--clear", "--yes"};
  if (c.json) args.push_back("--json");
  testing_support::ProcessResult run =
      RunProcess(QUIVELAN_REPORT_BINARY, args, {"QUIVELAN_TRACE=" + dir.File("run.trace")}, c.output);
  EXPECT_EQ(run.exit_code, 5) << run.err;
  EXPECT_NE(run.err.find("quivelan-report: the report could not be written whole, so the car was not cleared\n"),
            std::string::npos)
      << run.err;
  EXPECT_FALSE(ClearSent(dir.File("run.trace")));
  // The check can fail: into a pipe that is read, the same run clears.
  testing_support::ProcessResult read =
      RunProcess(QUIVELAN_REPORT_BINARY, args, {"QUIVELAN_TRACE=" + dir.File("read.trace")});
  EXPECT_EQ(read.exit_code, 0) << read.err;
  EXPECT_TRUE(ClearSent(dir.File("read.trace")));
}

INSTANTIATE_TEST_SUITE_P(Outputs, ReportBeforeTheClear,
                         testing::Values(UnwrittenCase{"TextIntoAClosedPipe", false, StandardOutput::kClosedPipe},
                                         UnwrittenCase{"JsonIntoAClosedPipe", true, StandardOutput::kClosedPipe},
                                         UnwrittenCase{"TextOntoAFullDevice", false, StandardOutput::kFull},
                                         UnwrittenCase{"JsonOntoAFullDevice", true, StandardOutput::kFull}),
                         [](const testing::TestParamInfo<UnwrittenCase>& info) {
                           return std::string(info.param.what);
                         });

// Without --clear a reader that had enough ends the run quietly, as it ends a filter.
TEST(ReportBinary, WithoutAClearAClosedPipeIsQuietAndAFullDeviceIsSaid) {
  testing_support::ProcessResult closed = RunProcess(QUIVELAN_REPORT_BINARY, {}, {}, StandardOutput::kClosedPipe);
  EXPECT_EQ(closed.exit_code, 141);
  EXPECT_EQ(closed.err, "");
  testing_support::ProcessResult full = RunProcess(QUIVELAN_REPORT_BINARY, {"--json"}, {}, StandardOutput::kFull);
  EXPECT_EQ(full.exit_code, 5);
  EXPECT_NE(full.err.find("quivelan-report: the report could not be written whole\n"), std::string::npos) << full.err;
}

// A stop signal once "04" is on its way: the report before it is out, and standard error
// says that the car may have been cleared. The chip takes its time over the clear, on the
// real clock, so that the signal comes while the program waits for its answer.
TEST(ReportBinary, ASignalAfterTheClearWentOutSaysTheCarMayHaveBeenCleared) {
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  const std::string trace = dir.File("run.trace"), out = dir.File("report.txt"), err = dir.File("err.txt");
  const std::string car = dir.Write("car.toml",
                                    "[chip]\nreset_time = 0.05\nbus_init_time = 0.1\nanswer_time = 0.02\n"
                                    "[[fault]]\nrequest = \"04\"\nkind = \"no_answer\"\n");
  for (int signal : {SIGTERM, SIGINT}) {
    SCOPED_TRACE(signal);
    std::remove(trace.c_str());
    const std::string car_setting = "QUIVELAN_CAR=" + car, trace_setting = "QUIVELAN_TRACE=" + trace;
    const char* const env[] = {car_setting.c_str(), trace_setting.c_str(), "QUIVELAN_CLOCK=real", nullptr};
    const int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_GE(out_fd, 0);
    ASSERT_GE(err_fd, 0);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid == 0) {
      testing_support::DieWithParent(parent);
      ::dup2(out_fd, STDOUT_FILENO);
      ::dup2(err_fd, STDERR_FILENO);
      ::execle(QUIVELAN_REPORT_BINARY, QUIVELAN_REPORT_BINARY, "--clear", "--yes", static_cast<char*>(nullptr), env);
      ::_exit(127);
    }
    ::close(out_fd);
    ::close(err_fd);
    ASSERT_GT(pid, 0);
    // The report is whole on standard output before "04" goes; the chip then keeps the
    // program waiting for its answer.
    bool written = false;
    for (int i = 0; i < 1000 && !written; i++) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      written = ReadWhole(out).find("5ZVDM23E3RA000323\n") != std::string::npos;
    }
    EXPECT_TRUE(written);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::kill(pid, signal);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
    EXPECT_NE(ReadWhole(err).find("quivelan-report: stopped after \"04\" was sent: the car may have been cleared\n"),
              std::string::npos)
        << ReadWhole(err);
    EXPECT_TRUE(ClearSent(trace)) << ReadWhole(trace);
  }
}

}  // namespace
