#include "report/report.h"

#include <cstdio>
#include <string>
#include <vector>

#include "host/linux_options.h"
#include "host/run.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (host::TakeLinuxOptions(&args) == host::LinuxOption::kVersion) {
    std::printf("%s\n", kReportVersionLine);
    return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
  }
  // Without a terminal it asks nothing: it runs to its end, however long the car takes.
  return host::RunProgram(args, host::ProcessEnvironment(), ReportMain, /*waits_for_keys=*/false);
}
