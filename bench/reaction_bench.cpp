// How soon the program answers a real adapter, as the adapter sees it.
//
// The benchmark plays the chip on a pty's master side (the simulated ELM32x and the
// demo car on the real clock, each answer and its prompt in one write, as adapters do)
// and runs the real program on the slave side, headless on the real clock, reading the
// codes again and again from a script. For each prompt it writes it timestamps the
// write and the first byte of the program's next command; the reaction is that time
// less the bytes' own time on the wire (the answer written with the prompt, then the
// command's first byte, each a character time at the line's speed).
//
// A whole Read ("01 01" and "03") is set against its time on the wire: from the first
// byte of "01 01" in to the prompt after the codes out, the characters both ways
// (each command from its first byte to its carriage return, each answer from its write
// to the next command's first byte) plus the chip's own time between a command's
// carriage return and its answer.
//
// Last, the floor: the same answer through a pty to a thread that answers at once, and
// to one that answers when the program could at the earliest.
//
// Usage: reaction_bench [path/to/quivelan [reads [options...]]]   (default build/quivelan,
// 10 reads; the options are the program's, /GPP say; the environment is passed on, so
// QUIVELAN_GAMEPAD=sim or QUIVELAN_TRACE=FILE go with it)
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "devices/elm_chip.h"
#include "devices/scenario.h"
#include "pty_chip.h"

namespace {

using bench::Command;
using bench::MonotonicNs;
using bench::NoteCommandByte;
using bench::PeerBoard;

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t i = static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(i, v.size() - 1)];
}

void Summary(const char* what, const std::vector<double>& ms) {
  if (ms.empty()) {
    std::printf("%-28s none\n", what);
    return;
  }
  std::printf("%-28s n=%zu  median %.3f ms  90%% %.3f ms  max %.3f ms\n", what, ms.size(), Percentile(ms, 0.5),
              Percentile(ms, 0.9), *std::max_element(ms.begin(), ms.end()));
}

// The floor: the same answer through a pty of its own to a peer that answers its prompt
// from a thread that waits in poll(2) as the program does: at once, and as the program
// must, after the answer's characters and its own first one at the line's speed from the
// moment the answer came in (waited out awake, as the program now does). What is left of
// the reaction above the second is the program's.
std::vector<double> PtyRoundTrips(int count, double char_ms, bool paced) {
  std::vector<double> ms;
  int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return ms;
  int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios raw{};
  ::tcgetattr(slave, &raw);
  ::cfmakeraw(&raw);
  ::tcsetattr(slave, TCSANOW, &raw);
  const std::string answer = "41 01 84 07 65 04\r41 01 01 00 00 00\r\r>";
  const int64_t wire_ns = paced ? static_cast<int64_t>(static_cast<double>(answer.size() + 1) * char_ms * 1e6) : 0;
  std::thread answering([slave, count, wire_ns] {
    int64_t first = -1;
    for (int answered = 0; answered < count;) {
      pollfd p{slave, POLLIN, 0};
      if (::poll(&p, 1, 1000) <= 0) return;
      char bytes[256];
      ssize_t n = ::read(slave, bytes, sizeof bytes);
      if (first < 0) first = MonotonicNs();
      for (ssize_t i = 0; i < n; i++) {
        if (bytes[i] != '>') continue;
        while (MonotonicNs() < first + wire_ns) {
        }
        if (::write(slave, "0", 1) == 1) answered++;
        first = -1;
      }
    }
  });
  for (int i = 0; i < count; i++) {
    int64_t sent = MonotonicNs();
    if (::write(master, answer.data(), answer.size()) != static_cast<ssize_t>(answer.size())) break;
    pollfd p{master, POLLIN, 0};
    if (::poll(&p, 1, 1000) <= 0) break;
    char byte;
    if (::read(master, &byte, 1) != 1) break;
    ms.push_back(static_cast<double>(MonotonicNs() - sent - wire_ns) / 1e6);
    ::usleep(5000);
  }
  answering.join();
  ::close(slave);
  ::close(master);
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  std::string binary = bench::ProgramPath(argc, argv, "build/quivelan");
  int reads = argc > 2 ? std::atoi(argv[2]) : 10;

  bench::PtyPair pty;
  if (!bench::OpenRawPty(pty)) return 1;
  const int master = pty.master;
  const int slave = pty.slave;
  const std::string& slave_path = pty.slave_path;

  char dir_template[] = "/tmp/reaction-bench-XXXXXX";
  std::string dir = ::mkdtemp(dir_template);
  {
    std::ofstream script(dir + "/read.txt");
    script << "wait-for \"Read Trouble Codes\" 20000\n";
    for (int i = 0; i < reads; i++)
      script << "key Enter\nwait-for Done 20000\nkey Esc\nwait-for \"Read Trouble Codes\" 20000\n";
    script << "key Esc\n";
  }

  pid_t child = ::fork();
  if (child == 0) {
    if (::chdir(dir.c_str()) != 0) _exit(127);
    int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, STDIN_FILENO);
    ::dup2(null, STDOUT_FILENO);
    ::setenv("QUIVELAN_COM1", slave_path.c_str(), 1);
    ::setenv("QUIVELAN_CLOCK", "real", 1);
    ::setenv("QUIVELAN_SCRIPT", (dir + "/read.txt").c_str(), 1);
    std::vector<char*> args = {binary.data()};
    for (int i = 3; i < argc; i++) args.push_back(argv[i]);
    args.push_back(nullptr);
    ::execv(binary.c_str(), args.data());
    std::perror(binary.c_str());
    _exit(127);
  }

  PeerBoard board(master);
  devices::Scenario scenario = devices::DemoScenario();
  devices::ElmChip chip(board, scenario);
  const double char_ms = static_cast<double>(pc::CharacterTime(chip.baud()).ns) / 1e6;

  std::vector<Command> commands;
  Command current;
  bool after_prompt = false;
  int64_t prompt_at = 0;
  size_t prompt_bytes = 0;
  std::vector<double> reaction_request, reaction_reset;
  std::vector<double> read_ratio;
  int64_t started = MonotonicNs();
  int status = 0;
  bool ended = false;

  auto send = [&](const std::string& out) {
    if (out.empty()) return;
    board.Write(out);
    if (out.find('>') != std::string::npos) {
      int64_t now = MonotonicNs();
      after_prompt = true;
      prompt_at = now;
      prompt_bytes = out.size();
      if (!commands.empty() && commands.back().answered == 0) {
        commands.back().answered = now;
        commands.back().answer_bytes = out.size();
      }
    }
  };

  while (!ended) {
    pollfd p{master, POLLIN, 0};
    int ready = ::poll(&p, 1, board.TimeoutMs());
    if (ready > 0 && (p.revents & POLLIN)) {
      char bytes[256];
      ssize_t n = ::read(master, bytes, sizeof bytes);
      int64_t now = MonotonicNs();
      for (ssize_t i = 0; i < n; i++) {
        uint8_t byte = static_cast<uint8_t>(bytes[i]);
        if (after_prompt) {
          // The first byte of the next command: the answer's bytes and this one's own
          // time on the wire are not the program's.
          after_prompt = false;
          double ms = static_cast<double>(now - prompt_at) / 1e6 - static_cast<double>(prompt_bytes + 1) * char_ms;
          const std::string last = commands.empty() ? "" : commands.back().text;
          if (last == "01 01") reaction_request.push_back(ms);
          if (last == "ATZ") reaction_reset.push_back(ms);
        }
        NoteCommandByte(byte, now, current, commands);
        chip.Receive(byte);
        send(board.Take());
      }
    }
    send(board.RunDue());
    if (::waitpid(child, &status, WNOHANG) == child) ended = true;
    if (MonotonicNs() - started > int64_t{120} * 1000000000) {
      std::fprintf(stderr, "reaction_bench: the program did not end in 120 s\n");
      ::kill(child, SIGTERM);
      ::waitpid(child, &status, 0);
      ended = true;
    }
  }

  // Each Read: "01 01" then "03", next to each other.
  for (size_t i = 0; i + 1 < commands.size(); i++) {
    const Command& status_request = commands[i];
    const Command& codes = commands[i + 1];
    if (status_request.text != "01 01" || codes.text != "03" || !status_request.answered || !codes.answered) continue;
    // After the first byte of "01 01": the rest of it, the chip's time, the answer and
    // the first byte of "03", the rest of that, the chip's time again.
    double characters =
        static_cast<double>(status_request.text.size() + status_request.answer_bytes + 1 + codes.text.size());
    double wire = characters * char_ms * 1e6 + static_cast<double>(status_request.answered - status_request.cr) +
                  static_cast<double>(codes.answered - codes.cr);
    double took = static_cast<double>(codes.answered - status_request.first);
    read_ratio.push_back(took / wire);
  }

  std::printf("quivelan on a pty, real clock, %u baud (a character %.3f ms); exit status %d\n", chip.baud(), char_ms,
              WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  Summary("reaction, 01 01 -> 03", reaction_request);
  Summary("reaction, ATZ -> ATE0", reaction_reset);
  if (!read_ratio.empty()) {
    std::printf("%-28s n=%zu  median %.3fx  max %.3fx\n", "Read / its wire time", read_ratio.size(),
                Percentile(read_ratio, 0.5), *std::max_element(read_ratio.begin(), read_ratio.end()));
  }
  Summary("a pty there and back", PtyRoundTrips(50, char_ms, false));
  Summary("and after the answer's time", PtyRoundTrips(reads, char_ms, true));
  ::close(slave);
  ::close(master);
  std::filesystem::remove_all(dir);
  return 0;
}
