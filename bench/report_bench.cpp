// A whole report of a car through a pty on the real clock, against its time on the wire
// and the car's own time.
//
// The benchmark plays the chip on a pty's master side (the simulated ELM32x and the
// car of the scenario, on the real clock, each answer and its prompt in one write) and
// runs the real quivelan-report on the slave side, headless on the real clock. For
// each command it timestamps its first byte and its carriage return as they come out
// of the pty, and the write that ends in the prompt. The wire and car time of the
// report is, over its commands, the characters both ways at the line's speed (the
// command's own, the last write of its answer) plus the chip's time from the carriage
// return to that write (the reset, the bus's wake-up, the units' answers). Set against
// it: the time from the first byte of the first command to the last answer's end at the
// line's speed (the report), and from the start of the process to its end (the program).
// REPORT_BENCH_DETAIL=1 lists each command.
//
// Usage: report_bench [path/to/quivelan-report [runs [scenario.toml]]]   (default
// build/quivelan-report, 3 runs, the built-in demo car)
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "devices/scenario.h"
#include "pty_chip.h"

namespace {

using bench::Command;
using bench::MonotonicNs;
using bench::NoteCommandByte;
using bench::PeerBoard;

struct Run {
  double report_s = 0, program_s = 0, wire_s = 0;
  size_t commands = 0;
  int exit_code = -1;
  size_t lines = 0;  // of the report on standard output
};

Run OneRun(const std::string& binary, const devices::Scenario& scenario) {
  Run result;
  bench::PtyPair pty;
  if (!bench::OpenRawPty(pty)) return result;
  const int master = pty.master;
  const int slave = pty.slave;
  const std::string& slave_path = pty.slave_path;
  char out_template[] = "/tmp/report-bench-XXXXXX";
  int out = ::mkstemp(out_template);

  PeerBoard board(master);
  devices::ElmChip chip(board, scenario);
  const double char_ns = static_cast<double>(pc::CharacterTime(chip.baud()).ns);

  int64_t started = MonotonicNs();
  pid_t child = ::fork();
  if (child == 0) {
    int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
    ::setenv("QUIVELAN_COM1", slave_path.c_str(), 1);
    ::setenv("QUIVELAN_CLOCK", "real", 1);
    ::unsetenv("QUIVELAN_CAR");
    char* args[] = {const_cast<char*>(binary.c_str()), nullptr};
    ::execv(binary.c_str(), args);
    std::perror(binary.c_str());
    _exit(127);
  }

  std::vector<Command> commands;
  Command current;
  auto send = [&](const std::string& bytes) {
    if (bytes.empty()) return;
    board.Write(bytes);
    if (bytes.find('>') != std::string::npos && !commands.empty() && commands.back().answered == 0) {
      commands.back().answered = MonotonicNs();
      commands.back().answer_bytes = bytes.size();
    }
  };
  int status = 0;
  int64_t ended_at = 0;
  while (!ended_at) {
    pollfd p{master, POLLIN, 0};
    int ready = ::poll(&p, 1, board.TimeoutMs());
    if (ready > 0 && (p.revents & POLLIN)) {
      char bytes[256];
      ssize_t n = ::read(master, bytes, sizeof bytes);
      int64_t now = MonotonicNs();
      for (ssize_t i = 0; i < n; i++) {
        uint8_t byte = static_cast<uint8_t>(bytes[i]);
        NoteCommandByte(byte, now, current, commands);
        chip.Receive(byte);
        send(board.Take());
      }
    }
    send(board.RunDue());
    if (::waitpid(child, &status, WNOHANG) == child) ended_at = MonotonicNs();
    if (MonotonicNs() - started > int64_t{120} * 1000000000) {
      std::fprintf(stderr, "report_bench: the program did not end in 120 s\n");
      ::kill(child, SIGTERM);
      ::waitpid(child, &status, 0);
      ended_at = MonotonicNs();
    }
  }

  if (std::getenv("REPORT_BENCH_DETAIL")) {
    // Each command: its own characters as they came, and the gap from its answer's
    // prompt to the next command, both less their time at the line's speed.
    for (size_t i = 0; i < commands.size(); i++) {
      const Command& c = commands[i];
      double sent = static_cast<double>(c.cr - c.first) - static_cast<double>(c.text.size()) * char_ns;
      double gap = i + 1 < commands.size() ? static_cast<double>(commands[i + 1].first - c.answered) -
                                                 static_cast<double>(c.answer_bytes + 1) * char_ns
                                           : 0;
      std::printf("  %-10s chip %8.3f ms  sent %+7.3f ms  then %+7.3f ms (%zu bytes)\n", c.text.c_str(),
                  static_cast<double>(c.answered - c.cr) / 1e6, sent / 1e6, gap / 1e6, c.answer_bytes);
    }
  }
  double wire = 0;
  double last_prompt = 0;  // when the last answer has reached the program, at the line's speed
  for (const Command& c : commands) {
    if (!c.answered) continue;
    wire += static_cast<double>(c.text.size() + 1 + c.answer_bytes) * char_ns + static_cast<double>(c.answered - c.cr);
    last_prompt = static_cast<double>(c.answered) + static_cast<double>(c.answer_bytes) * char_ns;
  }
  result.commands = commands.size();
  result.wire_s = wire / 1e9;
  if (!commands.empty()) result.report_s = (last_prompt - static_cast<double>(commands.front().first)) / 1e9;
  result.program_s = static_cast<double>(ended_at - started) / 1e9;
  result.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream text(out_template);
  std::string line;
  while (std::getline(text, line)) result.lines++;
  ::close(out);
  ::unlink(out_template);
  ::close(slave);
  ::close(master);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  std::string binary = bench::ProgramPath(argc, argv, "build/quivelan-report");
  int runs = argc > 2 ? std::atoi(argv[2]) : 3;
  devices::Scenario scenario = devices::DemoScenario();
  if (argc > 3) {
    std::ifstream file(argv[3]);
    std::stringstream text;
    text << file.rdbuf();
    std::string error;
    if (!devices::ParseScenario(text.str(), argv[3], &scenario, &error)) {
      std::fprintf(stderr, "report_bench: %s\n", error.c_str());
      return 2;
    }
  }
  std::printf("quivelan-report on a pty, real clock, %u baud, %s\n", scenario.chip.baud,
              argc > 3 ? argv[3] : "the demo car");
  for (int i = 0; i < runs; i++) {
    Run run = OneRun(binary, scenario);
    std::printf(
        "run %d: exit %d, %zu lines, %zu commands; wire and car %.3f s; report %.3f s (%.3fx); program %.3f s "
        "(%.3fx)\n",
        i + 1, run.exit_code, run.lines, run.commands, run.wire_s, run.report_s, run.report_s / run.wire_s,
        run.program_s, run.program_s / run.wire_s);
  }
  return 0;
}
