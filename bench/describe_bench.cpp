// quivelan-report --describe of every generic code, timed from outside: the whole
// process, from the fork to its exit, its output going to a file as a shell's would.
// The codes are all on one command line: the generic ones as the standard lists them,
// then every code of the letters and first digits that are generic.
//
// Usage: describe_bench [path/to/quivelan-report [runs]]   (default build/quivelan-report, 20 runs)
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/hex.h"
namespace {

int64_t MonotonicNs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

struct Range {
  char letter;
  int from, to;
};

// The generic codes as the standard lists them: P0000-P0999 and the hybrid P0A00-P0CFF,
// P2000-P2FFF, P3400-P3499, U0000-U0FFF; with `whole`, every code of P0, P2, P34, U0,
// B0 and C0, whether our table describes it or says its group.
std::vector<std::string> GenericCodes(bool whole) {
  const Range listed[] = {{'P', 0x0000, 0x0999},
                          {'P', 0x0A00, 0x0CFF},
                          {'P', 0x2000, 0x2FFF},
                          {'P', 0x3400, 0x3499},
                          {'U', 0x0000, 0x0FFF}};
  const Range all[] = {{'P', 0x0000, 0x0FFF}, {'P', 0x2000, 0x2FFF}, {'P', 0x3400, 0x34FF},
                       {'U', 0x0000, 0x0FFF}, {'B', 0x0000, 0x0FFF}, {'C', 0x0000, 0x0FFF}};
  std::vector<std::string> codes;
  auto add = [&](const Range& range) {
    for (int value = range.from; value <= range.to; value++) {
      std::string code = {range.letter, HexDigitOf(value >> 12), HexDigitOf(value >> 8), HexDigitOf(value >> 4),
                          HexDigitOf(value)};
      // P0000-P0999 in the decimal digits the standard counts them in.
      bool decimal = code[2] <= '9' && code[3] <= '9' && code[4] <= '9';
      if (range.letter == 'P' && range.from == 0x0000 && range.to == 0x0999 && !decimal) continue;
      if (range.letter == 'P' && range.from == 0x3400 && range.to == 0x3499 && !decimal) continue;
      codes.push_back(code);
    }
  };
  if (whole) {
    for (const Range& range : all) add(range);
  } else {
    for (const Range& range : listed) add(range);
  }
  return codes;
}

struct Run {
  double wall_ms = 0, cpu_ms = 0;
  int exit_code = -1;
  long lines = 0;
};

Run OneRun(const std::string& binary, const std::vector<std::string>& codes) {
  Run result;
  char out_template[] = "/tmp/describe-bench-XXXXXX";
  int out = ::mkstemp(out_template);
  std::vector<char*> args = {const_cast<char*>(binary.c_str()), const_cast<char*>("--describe")};
  for (const std::string& code : codes) args.push_back(const_cast<char*>(code.c_str()));
  args.push_back(nullptr);

  int64_t started = MonotonicNs();
  pid_t child = ::fork();
  if (child == 0) {
    int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
    ::execv(binary.c_str(), args.data());
    std::perror(binary.c_str());
    _exit(127);
  }
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  result.wall_ms = static_cast<double>(MonotonicNs() - started) / 1e6;
  result.cpu_ms =
      (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  ::lseek(out, 0, SEEK_SET);
  char buffer[65536];
  for (ssize_t n; (n = ::read(out, buffer, sizeof buffer)) > 0;) result.lines += std::count(buffer, buffer + n, '\n');
  ::close(out);
  ::unlink(out_template);
  return result;
}

// The runs of one set of codes: false when a run did not describe them all.
bool Measure(const std::string& binary, int runs, const std::vector<std::string>& codes, const char* what) {
  std::vector<double> walls, cpus;
  for (int i = 0; i < runs; i++) {
    Run run = OneRun(binary, codes);
    if (run.exit_code != 0 || run.lines != static_cast<long>(codes.size())) {
      std::fprintf(stderr, "describe_bench: run %d ended %d with %ld lines for %zu codes\n", i + 1, run.exit_code,
                   run.lines, codes.size());
      return false;
    }
    walls.push_back(run.wall_ms);
    cpus.push_back(run.cpu_ms);
  }
  std::sort(walls.begin(), walls.end());
  std::sort(cpus.begin(), cpus.end());
  std::printf("%s: %zu codes, %d runs of the whole process\n", what, codes.size(), runs);
  std::printf("  wall time: min %.1f ms, median %.1f ms, max %.1f ms\n", walls.front(), walls[walls.size() / 2],
              walls.back());
  std::printf("  user+system time: min %.1f ms, median %.1f ms, max %.1f ms\n", cpus.front(), cpus[cpus.size() / 2],
              cpus.back());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string binary = argc > 1 ? argv[1] : "build/quivelan-report";
  int runs = argc > 2 ? std::atoi(argv[2]) : 20;
  bool ok = Measure(binary, runs, GenericCodes(false), "the generic codes as the standard lists them") &&
            Measure(binary, runs, GenericCodes(true), "every code of P0, P2, P34, U0, B0 and C0");
  return ok ? 0 : 1;
}
