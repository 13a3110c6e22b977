// Fatal I/O errors of the real program on the real host: the report on standard error
// and the DOS error number as the exit code.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "support/subprocess.h"

namespace {

TEST(FatalIo, ReportAndExitCodeFromTheHostsError) {
  char dir[] = "/tmp/quivelan-io-XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  const std::string d = dir;
  ASSERT_EQ(::mkdir((d + "/log-is-a-dir").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((d + "/log-is-a-dir/obd.log").c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((d + "/log-is-a-fifo").c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo((d + "/log-is-a-fifo/obd.log").c_str(), 0644), 0);
  const std::string q = QUIVELAN_BINARY;
  struct Case {
    const char* what;
    std::string shell;
    int code;
    std::string report;
  } cases[] = {
      // The run-time error as designed, after the line that says which file and why.
      {"a directory named obd.log", "cd " + d + "/log-is-a-dir && exec " + q + " /DEBUG", 5,
       "quivelan: cannot create obd.log: " + std::string(std::strerror(EISDIR)) +
           "\nRuntime error 5: file access denied.\n"},
      // A FIFO nobody reads would hold the run for ever: refused as a file that cannot be made.
      {"a FIFO named obd.log", "cd " + d + "/log-is-a-fifo && exec " + q + " /DEBUG", 5,
       "quivelan: cannot create obd.log: not a regular file (a FIFO or a device is not written to)"
       "\nRuntime error 5: file access denied.\n"},
      {"a full disk under standard output", "exec " + q + " /DEBUG >/dev/full", 101,
       "Runtime error 101: disk write error.\n"},
      {"standard output closed", "exec " + q + " >&-", 6, "Runtime error 6: invalid file handle.\n"},
  };
  for (const Case& c : cases) {
    testing_support::ProcessResult r = testing_support::RunProcess("/bin/sh", {"-c", c.shell + " </dev/null"}, {});
    EXPECT_EQ(r.exit_code, c.code) << c.what;
    EXPECT_EQ(r.err, c.report) << c.what;
  }
  std::filesystem::remove_all(d);
}

}  // namespace
