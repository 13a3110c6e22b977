#include "report/report.h"

#include <string>
#include <vector>

#include "host/run.h"

namespace {

// A line that cannot be had still leaves a script a document that says why.
std::string NoAdapterOutput(const std::vector<std::string>& args, const std::string& why) {
  for (const std::string& arg : args) {
    if (arg == "--json") return NoAdapterDocument(why);
  }
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  return host::RunCompanion(argc, argv,
                            {"quivelan-report", ReportMain, kReportVersionLine, kReportNoAdapter, NoAdapterOutput});
}
