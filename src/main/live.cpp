/*
 * Handles --plot itself and hands every other command line to host::RunCompanion with LiveMain.
 * The log is read whole and its chart built in memory, so a log that is refused puts nothing on
 * standard output.
 */
#include "live/live.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "host/run.h"
#include "live/plot.h"

namespace {

// --plot LOG.csv: the chart of a log, on standard output; no adapter is needed.
int Plot(const char* path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "quivelan-live: cannot read %s: %s\n", path, std::strerror(errno));
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::string svg, problem;
  if (!PlotLog(text.str(), svg, problem)) {
    std::fprintf(stderr, "quivelan-live: %s: %s\n", path, problem.c_str());
    return 1;
  }
  // The flush is tested too, since buffered output may fail only when it is written out.
  if (std::fwrite(svg.data(), 1, svg.size(), stdout) != svg.size() || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "quivelan-live: cannot write the chart: %s\n", std::strerror(errno));
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The search covers the whole command line, so a --plot out of place is refused rather than
  // passed on.
  for (int i = 1; i < argc; i++) {
    if (std::string(argv[i]) != "--plot") continue;
    if (argc != 3 || i != 1) {
      std::fprintf(stderr, "quivelan-live: --plot LOG.csv goes alone; quivelan-live /? lists the options\n");
      return host::kWiringRefused;
    }
    return Plot(argv[2]);
  }
  return host::RunCompanion(argc, argv, {"quivelan-live", LiveMain, kLiveVersionLine});
}
