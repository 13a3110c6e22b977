#include "report/report.h"

#include "host/run.h"

int main(int argc, char** argv) {
  return host::RunCompanion(argc, argv, {"quivelan-report", ReportMain, kReportVersionLine});
}
