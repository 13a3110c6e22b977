#include "host/elm_server.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "app/app.h"
#include "base/quote.h"
#include "devices/chip_board.h"
#include "devices/elm_chip.h"
#include "devices/replay_chip.h"
#include "devices/scenario.h"
#include "host/elmsim_options.h"
#include "host/scenario_file.h"
#include "host/served_line.h"
#include "host/trace_file.h"
#include "pc/scheduler.h"

namespace host {

namespace {

volatile sig_atomic_t stop_signal = 0;

void OnSignal(int sig) { stop_signal = sig; }

const char kUsage[] =
    "usage: quivelan-elmsim [--pty | --tcp PORT [--bind ADDRESS]] [--car FILE | --replay FILE] [--baud N]\n"
    "                       [--verbose]\n"
    "  --pty          serve a pseudo-terminal and print its path (the default)\n"
    "  --tcp PORT     listen on 127.0.0.1:PORT (0: any free port; the port is printed)\n"
    "  --bind ADDRESS listen on ADDRESS instead of 127.0.0.1\n"
    "  --car FILE     scenario of the chip and car (default: the built-in demo car), or a\n"
    "                 trace to replay\n"
    "  --replay FILE  answer as the chip did in a trace recorded with QUIVELAN_TRACE; a\n"
    "                 command it does not hold is answered \"?\" and said on standard error\n"
    "  --baud N       the chip's line speed (default: the scenario's or the trace's, 9600)\n"
    "  --verbose      print each command line received on standard error\n"
    "  --help         print this and exit; --version the version\n"
    "More: man quivelan-elmsim\n";

// The chip's surroundings: the real clock, timers, and a line paced at its speed.
class SimBoard {
 public:
  explicit SimBoard(uint32_t baud)
      : char_time_(pc::CharacterTime(baud)),
        start_(std::chrono::steady_clock::now()),
        board_(
            scheduler_, [this] { return in_event_ ? event_time_ : Clock(); },
            [this](std::string_view bytes) { Transmit(bytes); }) {}

  // What the chip is plugged into.
  devices::ElmBoard& board() { return board_; }

  pc::Time Clock() const {
    return pc::Nanoseconds(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start_).count());
  }

  // Bytes that came in from the client, handed to the chip one character time apart.
  // A client sends faster than the line takes them; what the adapter's buffer cannot
  // hold is lost, as on a real line.
  static constexpr size_t kInputBuffer = 4096;
  void Incoming(const char* bytes, size_t n) {
    if (in_.empty()) in_next_ = std::max(in_next_, Clock() + char_time_);
    in_.insert(in_.end(), bytes, bytes + std::min(n, kInputBuffer - std::min(kInputBuffer, in_.size())));
  }

  // Runs what is due and hands the chip its input; returns the bytes due out now.
  std::string Service(const std::function<void(uint8_t)>& receive) {
    pc::Time now = Clock();
    for (;;) {
      pc::Time next_event = scheduler_.NextDue();
      bool byte_due = !in_.empty() && in_next_ <= now;
      if (byte_due && (in_next_ <= next_event)) {
        in_event_ = true;
        event_time_ = in_next_;
        uint8_t byte = static_cast<uint8_t>(in_.front());
        in_.pop_front();
        in_next_ += char_time_;
        receive(byte);
        in_event_ = false;
        continue;
      }
      in_event_ = true;
      bool ran = scheduler_.RunOneDue(now, &event_time_);
      in_event_ = false;
      if (!ran) break;
    }
    std::string out;
    while (!out_.empty() && out_next_ <= now) {
      out += out_.front();
      out_.pop_front();
      out_next_ += char_time_;
    }
    return out;
  }

  // A client went away: what it had sent or was still to receive goes with it.
  void Drop() {
    in_.clear();
    out_.clear();
  }

  // How long poll may sleep before something falls due, in milliseconds.
  int Timeout() const {
    pc::Time next = scheduler_.NextDue();
    if (!in_.empty()) next = std::min(next, in_next_);
    if (!out_.empty()) next = std::min(next, out_next_);
    if (next == pc::kNever) return 1000;
    int64_t ms = (next - Clock()).ns / 1000000;
    return ms < 0 ? 0 : ms > 1000 ? 1000 : static_cast<int>(ms) + 1;
  }

 private:
  // A byte is through when its stop bit has gone, one character time after it started.
  void Transmit(std::string_view bytes) {
    if (out_.empty()) out_next_ = std::max(out_next_, board_.Now() + char_time_);
    out_.insert(out_.end(), bytes.begin(), bytes.end());
  }

  pc::Scheduler scheduler_;
  pc::Time char_time_;
  std::chrono::steady_clock::time_point start_;
  bool in_event_ = false;
  pc::Time event_time_{};
  std::deque<char> in_, out_;
  pc::Time in_next_{}, out_next_{};
  devices::ChipBoard board_;
};

// The chip that answers: the scenario's, or one that replays a trace.
struct SimChip {
  std::unique_ptr<devices::ElmChip> chip;
  std::unique_ptr<devices::ReplayChip> replay;
  std::function<void(uint8_t)> receive;
  const std::vector<std::string>* commands = nullptr;  // the last ones
  std::function<uint64_t()> command_count;
};

// --help and --version, wherever they stand, answer and end the run.
bool InfoAsked(int argc, char** argv) {
  for (int i = 1; i < argc; i++) {
    if (std::strcmp(argv[i], "--help") == 0) {
      std::fputs(kUsage, stdout);
      return true;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::printf("quivelan-elmsim (%s)\n", kVersionLine);
      return true;
    }
  }
  return false;
}

// The car and chip to simulate, or the trace to replay, and the line speed; false
// after saying why not.
bool LoadWhatToServe(const ElmSimOptions& opt, devices::Scenario* scenario, devices::Trace* trace) {
  if (!opt.car.empty()) {
    std::string error;
    if (!host::LoadScenarioFile(opt.car, scenario, &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return false;
    }
  }
  if (!opt.replay.empty()) {
    std::string error;
    if (!host::LoadTraceFile(opt.replay, trace, &error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return false;
    }
    scenario->chip.baud = devices::TraceSpeed(*trace, scenario->chip.baud);
  }
  if (opt.baud) scenario->chip.baud = opt.baud;
  return true;
}

// The signals that end the run are blocked here and taken only while the loop sleeps
// in ppoll, with the set returned.
sigset_t TakeStopSignals() {
  sigset_t stop_set, sleep_set;
  sigemptyset(&stop_set);
  sigaddset(&stop_set, SIGINT);
  sigaddset(&stop_set, SIGTERM);
  sigaddset(&stop_set, SIGHUP);
  sigprocmask(SIG_BLOCK, &stop_set, &sleep_set);
  sigdelset(&sleep_set, SIGINT);
  sigdelset(&sleep_set, SIGTERM);
  sigdelset(&sleep_set, SIGHUP);
  struct sigaction sa {};
  sa.sa_handler = OnSignal;
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGHUP, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);
  return sleep_set;
}

// Opens the line and prints where clients find it; false after saying why not.
bool OpenLine(const ElmSimOptions& opt, ServedLine* line) {
  line->pty = opt.pty;
  if (opt.pty) {
    std::string path;
    if (!OpenPty(&line->fd, &line->slave, &path)) {
      std::fprintf(stderr, "quivelan-elmsim: cannot open a pty: %s\n", std::strerror(errno));
      return false;
    }
    std::printf("%s\n", path.c_str());
  } else {
    int port = 0;
    line->listener = Listen(opt.bind, opt.tcp_port, &port);
    if (line->listener < 0) {
      std::fprintf(stderr, "quivelan-elmsim: cannot listen on %s:%d: %s\n", QuotedIfNeeded(opt.bind).c_str(),
                   opt.tcp_port, std::strerror(errno));
      return false;
    }
    std::printf("%s:%d\n", opt.bind.c_str(), port);
  }
  std::fflush(stdout);
  return true;
}

void MakeChip(SimBoard& board, const ElmSimOptions& opt, const devices::Scenario& scenario, const devices::Trace& trace,
              SimChip* out) {
  if (opt.replay.empty()) {
    out->chip = std::make_unique<devices::ElmChip>(board.board(), scenario);
    out->receive = [chip = out->chip.get()](uint8_t byte) { chip->Receive(byte); };
    out->commands = &out->chip->commands();
    out->command_count = [chip = out->chip.get()] { return chip->command_count(); };
  } else {
    out->replay = std::make_unique<devices::ReplayChip>(board.board(), trace);
    out->replay->OnUnanswered([](const std::string& command) {
      std::fprintf(stderr, "quivelan-elmsim: the trace holds no answer to %s; answered \"?\"\n",
                   Quoted(command, '"').c_str());
    });
    out->receive = [replay = out->replay.get()](uint8_t byte) { replay->Receive(byte); };
    out->commands = &out->replay->commands();
    out->command_count = [replay = out->replay.get()] { return replay->command_count(); };
  }
}

// The TCP client left: what it had sent or was still to receive goes with it.
void Drop(ServedLine& line, SimBoard& board) {
  line.Drop();
  board.Drop();
}

// What the client sent, to the board; false when the TCP client has gone.
bool TakeInput(ServedLine& line, SimBoard& board) {
  char buf[256];
  ssize_t got = read(line.fd, buf, sizeof buf);
  if (got > 0) {
    board.Incoming(buf, static_cast<size_t>(got));
  } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
    if (!line.pty) {
      Drop(line, board);
      return false;
    }
  }
  return true;
}

// The command lines received since the last call, on standard error.
void LogCommands(const SimChip& chip, uint64_t* logged) {
  const std::vector<std::string>& last = *chip.commands;
  uint64_t count = chip.command_count();
  // Only the last ones are kept: a flood of lines may have pushed some out unsaid.
  *logged = std::max(*logged, count - std::min<uint64_t>(count, last.size()));
  for (; *logged < count; ++*logged) {
    std::fprintf(stderr, "command: %s\n", Escaped(last[last.size() - (count - *logged)]).c_str());
  }
}

// Serves the line until a stop signal; the exit code.
int Serve(const ElmSimOptions& opt, SimBoard& board, SimChip& chip, ServedLine& line, const sigset_t& sleep_set) {
  uint64_t logged = 0;
  while (!stop_signal) {
    pollfd fds[2];
    bool waiting_for_client = !line.Connected();
    fds[0] = {waiting_for_client ? line.listener : line.fd, POLLIN, 0};
    fds[1] = {waiting_for_client ? -1 : line.listener, POLLIN, 0};
    timespec timeout{board.Timeout() / 1000, (board.Timeout() % 1000) * 1000000L};
    int n = ppoll(fds, 2, &timeout, &sleep_set);
    if (n < 0 && errno != EINTR) {
      std::perror("quivelan-elmsim: poll");
      return 1;
    }
    if (stop_signal) break;
    if (n > 0 && waiting_for_client) {
      line.fd = accept4(line.listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
      continue;
    }
    // A client that left and the next that came in one wake-up: the first's end is
    // seen first, so the next is served, not turned away.
    if (n > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) && !TakeInput(line, board)) continue;
    if (n > 0 && (fds[1].revents & POLLIN)) TurnAway(line.listener);
    std::string out = board.Service(chip.receive);
    if (opt.verbose) LogCommands(chip, &logged);
    if (!out.empty() && line.Connected() && !SendToClient(line.fd, out) && !line.pty) Drop(line, board);
  }
  return 0;
}

}  // namespace

int RunElmSim(int argc, char** argv) {
  if (InfoAsked(argc, argv)) return 0;
  ElmSimOptions opt;
  std::string wrong;
  if (!ParseElmSimOptions(argc, argv, &opt, &wrong)) {
    // The synopsis, not the whole usage: the line that says what is wrong stays in sight.
    const std::string synopsis(kUsage, std::string_view(kUsage).find("  --"));
    std::fprintf(stderr, "quivelan-elmsim: %s\n%squivelan-elmsim --help lists the options\n", wrong.c_str(),
                 synopsis.c_str());
    return 2;
  }
  devices::Scenario scenario = devices::DemoScenario();
  devices::Trace trace;
  if (!LoadWhatToServe(opt, &scenario, &trace)) return 2;
  const sigset_t sleep_set = TakeStopSignals();
  ServedLine line;
  if (!OpenLine(opt, &line)) return 1;

  SimBoard board(scenario.chip.baud);
  SimChip chip;
  MakeChip(board, opt, scenario, trace, &chip);
  int code = Serve(opt, board, chip, line, sleep_set);
  line.Close();
  return code;
}

}  // namespace host
