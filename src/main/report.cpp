#include "report/report.h"

#include <string>
#include <vector>

#include "host/linux_options.h"
#include "host/run.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  bool linux_help = false;
  if (host::TakeLinuxOptions(&args, &linux_help) == host::LinuxOption::kVersion)
    return host::PrintOut(std::string(kReportVersionLine) + "\n");
  // Its own options start with "--" too: the program says which it does not know.
  // Without a terminal it asks nothing, and runs to its end however long the car takes.
  int code = host::RunProgram(args, host::ProcessEnvironment(), ReportMain, /*waits_for_keys=*/false);
  if (linux_help && code == 0) return host::PrintOut(host::kLinuxHelp);
  return code;
}
