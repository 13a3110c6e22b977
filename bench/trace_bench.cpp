// What recording the COM lines costs a whole run of the program: the same headless
// session (read the codes, look at one, clear them, quit; on the screen and on the LCD)
// on the virtual clock, without QUIVELAN_TRACE and with it, in wall time. Each traced
// run writes a file of its own, as a user's session does: the same file emptied again
// at once would measure the file system writing back the last run's (ext4 waits for it
// in the open that truncates).
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/app.h"
#include "host/run.h"
#include "support/subprocess.h"

namespace {

const char kSession[] =
    "wait 3000\nkey Enter\nwait 12000\nkey Enter\nwait 1000\nkey Esc\nwait 500\nkey Esc\nwait 1000\n"
    "key Down\nkey Enter\nwait 1000\nkey Left\nkey Enter\nwait 12000\nkey Enter\nwait 1000\nkey Down\nkey Enter\n";

using Vars = std::map<std::string, std::string>;

double RunOnce(const std::vector<std::string>& args, const Vars& vars) {
  auto env = [&vars](const char* name) -> const char* {
    auto it = vars.find(name);
    return it == vars.end() ? nullptr : it->second.c_str();
  };
  auto start = std::chrono::steady_clock::now();
  host::RunProgram(args, env, QuivelanMain);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The same session through the program's binary, as a user runs it: from the fork to
// the exit, the process's start and end included; its environment the same variables.
double RunBinary(const std::string& binary, const std::vector<std::string>& args, const Vars& vars) {
  std::vector<std::string> env;
  for (const auto& [name, value] : vars) env.push_back(name + "=" + value);
  auto start = std::chrono::steady_clock::now();
  testing_support::RunProcess(binary, args, env);
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  return ms[ms.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int runs = argc > 1 ? std::atoi(argv[1]) : 20;
  if (runs < 1) runs = 1;
  const std::string binary = argc > 2 ? argv[2] : "";
  const auto run = [&binary](const std::vector<std::string>& args, const Vars& vars) {
    return binary.empty() ? RunOnce(args, vars) : RunBinary(binary, args, vars);
  };
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("trace_bench_" + std::to_string(getpid()));
  std::filesystem::create_directory(dir);
  std::ofstream(dir / "session.txt") << kSession;
  std::string trace;
  int traces = 0;
  // The console's lines would only get in the way of the figures.
  int out = dup(STDOUT_FILENO);
  int null = open("/dev/null", O_WRONLY);
  std::printf("%s\n", binary.empty() ? "in this process" : ("the binary " + binary).c_str());
  std::printf("%-10s %12s %12s %8s %22s %10s %12s\n", "display", "plain ms", "traced ms", "cost",
              "least: plain, traced", "trace KB", "trace lines");
  std::fflush(stdout);
  for (const auto& display : std::vector<std::vector<std::string>>{{}, {"/LCD"}}) {
    std::map<std::string, std::string> vars = {{"QUIVELAN_SCRIPT", (dir / "session.txt").string()}};
    auto traced_vars = [&] {
      Vars v = vars;
      trace = (dir / ("session-" + std::to_string(traces++) + ".trace")).string();
      v["QUIVELAN_TRACE"] = trace;
      return v;
    };
    dup2(null, STDOUT_FILENO);
    // Turn about, after one of each to warm up, so that neither gets the quieter moments.
    run(display, vars);
    run(display, traced_vars());
    std::vector<double> plain_ms, traced_ms;
    for (int i = 0; i < runs; i++) {
      plain_ms.push_back(run(display, vars));
      traced_ms.push_back(run(display, traced_vars()));
    }
    double plain = Median(plain_ms), traced = Median(traced_ms);
    double plain_least = *std::min_element(plain_ms.begin(), plain_ms.end());
    double traced_least = *std::min_element(traced_ms.begin(), traced_ms.end());
    dup2(out, STDOUT_FILENO);
    std::ifstream in(trace);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::printf("%-10s %12.2f %12.2f %+7.1f%% %8.2f %6.2f %+6.1f%% %10.1f %12ld\n", display.empty() ? "screen" : "LCD",
                plain, traced, 100 * (traced - plain) / plain, plain_least, traced_least,
                100 * (traced_least - plain_least) / plain_least, static_cast<double>(text.size()) / 1024,
                static_cast<long>(std::count(text.begin(), text.end(), '\n')));
    std::fflush(stdout);
  }
  close(null);
  close(out);
  std::filesystem::remove_all(dir);
  return 0;
}
