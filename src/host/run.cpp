#include "host/run.h"

#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

#include "app/app.h"
#include "base/globals.h"
#include "base/quote.h"
#include "devices/controller_verbs.h"
#include "devices/lcd_display.h"
#include "host/controllers/controllers.h"
#include "host/crash_guard.h"
#include "host/lines/builtin_devices.h"
#include "host/lines/search_progress.h"
#include "host/lines/serial_lines.h"
#include "host/lines/trace_recorder.h"
#include "host/linux_options.h"
#include "host/screen_env.h"
#include "host/terminal/lcd_terminal_panel.h"
#include "host/terminal/terminal.h"
#include "host/terminal/terminfo_probe.h"

namespace host {

namespace {

// What a UART is still shifting out when the program ends would reach the line on a real
// PC after the program had gone (the last byte of a command to the display, say): the
// lines are closed only once it has gone out.
constexpr pc::Time kDrainLimit = pc::Milliseconds(200);

int Refuse(const ProgramInfo& info, const std::string& message, int code = kWiringRefused) {
  std::fprintf(stderr, "%s: %s\n", info.name, message.c_str());
  return code;
}

// The program's exit code when it found no ELM32x.
constexpr int kNotDetected = 1;

// The COM line the program looks for the chip on (0: COM1), as its options say.
int ElmCom(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    std::string upper = arg;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper == "/COM2") return 1;
  }
  return 0;
}

bool OnTerminal() { return ::isatty(STDIN_FILENO) || ::isatty(STDOUT_FILENO); }

// Started in a terminal that curses cannot draw on (TERM unset, dumb or of a type this
// computer has no description of, or a size the terminal library cannot hold) and with no
// script to stand in for the user, the run could only go on unseen, keys and all: why,
// and what to set, before it starts. The help screen needs no screen; a program that never
// draws one (`draws_screen` false) is asked only for a TERM it could show lines on.
std::string UnusableTerminal(const std::vector<std::string>& args, const Environment& env, bool draws_screen) {
  if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) return "";
  const char* script = env("QUIVELAN_SCRIPT");
  if (script && *script) return "";
  for (const std::string& arg : args) {
    if (IsDosHelp(arg)) return "";
  }
  const char* term = env("TERM");
  if (!Terminal::Available()) {
    std::string which = term && *term ? "TERM=" + QuotedIfNeeded(term) : "no TERM";
    return "this terminal cannot show the screen (" + which +
           "): set TERM to the terminal's type (TERM=xterm-256color, say) or run it in another terminal";
  }
  if (!draws_screen) return "";
  if (!TerminalTypeKnown(term, STDOUT_FILENO)) {
    return "this terminal cannot show the screen (TERM=" + QuotedIfNeeded(term) +
           ", a type this computer has no description of): set TERM to one it has (TERM=xterm-256color, say) "
           "or run it in another terminal";
  }
  std::string size = TerminalTooLarge(STDOUT_FILENO);
  if (!size.empty()) {
    return "this terminal cannot show the screen (" + size + ", more than " + std::to_string(kLargestTerminalSide) +
           " rows or columns): make it smaller";
  }
  return "";
}

// Where the chip is the built-in one, a person at the terminal with an adapter plugged in
// would otherwise take the demo car's codes for their car's.
std::string SimulatedCarNotice(const std::vector<std::string>& args, const Wiring& wiring) {
  for (const std::string& arg : args) {
    if (IsDosHelp(arg)) return "";
  }
  const int com = ElmCom(args);
  const LineWiring& line = wiring.com[com];
  if (line.kind != LineKind::kBuiltin || line.builtin != "elm") return "";
  return std::string("the car is the built-in simulated one, not one on an adapter; ") + kComVariables[com] +
         "=/dev/ttyUSB0@auto (or auto, or tcp:HOST:PORT) reads a real car: see --help";
}

int RunToEnd(pc::Machine& machine, ProgramEntry program, const char* name) {
  try {
    program();
    machine.Halt(0);
  } catch (const pc::ProgramEnd& end) {
    return end.code;
  } catch (const std::exception& e) {
    // Not the program's doing (it has no exceptions), but the devices are put back all
    // the same.
    std::fprintf(stderr, "%s: internal error: %s\n", name, Escaped(e.what()).c_str());
    return 70;
  }
}

// A joystick or gamepad of this computer, read whenever it has something; one that is
// unplugged stops being watched and leaves the model at rest.
class ControllerInput : public HostInput {
 public:
  explicit ControllerInput(HostController* input) : input_(input) {}
  int fd() const override { return input_->fd(); }
  void Readable() override {
    if (!input_->Readable() && watcher()) watcher()->Unwatch(this);
  }

 private:
  HostController* input_;
};

}  // namespace

int RunProgram(const std::vector<std::string>& args, const Environment& env, ProgramEntry program, bool waits_for_keys,
               const DeviceRoots& roots) {
  ProgramInfo info;
  info.waits_for_keys = waits_for_keys;
  info.roots = roots;
  return RunProgram(args, env, program, info);
}

int RunProgram(const std::vector<std::string>& args, const Environment& env, ProgramEntry program,
               const ProgramInfo& info) {
  const bool waits_for_keys = info.waits_for_keys;
  std::string error = UnusableTerminal(args, env, waits_for_keys);
  if (!error.empty()) return Refuse(info, error);
  Wiring wiring;
  if (!ReadWiring(env, OnTerminal(), &wiring, &error)) return Refuse(info, error);
  wiring.roots = info.roots;

  PosixHost host(wiring.clock);
  host.CatchStopSignals();
  InstallCrashHandlers();

  pc::MachineConfig config;
  config.args = args;
  for (int com = 0; com < 2; com++) config.simulated_lines[com] = wiring.com[com].kind == LineKind::kBuiltin;
  if (!VideoFromEnvironment(env, config, &error)) return Refuse(info, error);
  pc::Machine machine(&host, config);
  RunTrace trace;
  if (!trace.Open(wiring, &error)) return Refuse(info, error);

  // Devices on the COM lines, then the game-port controller.
  SerialLines lines;
  if (!lines.Plug(wiring, host, machine, &error)) {
    if (int stop = host.PendingStop()) return stop;  // Ctrl-C while connecting
    if (info.no_adapter_output) std::fputs(info.no_adapter_output(args, error).c_str(), stdout);
    return Refuse(info, error, info.no_adapter);
  }
  // On standard error, so that the console's lines on standard output stay the program's.
  for (const std::string& found : lines.found()) std::fprintf(stderr, "%s: %s\n", info.name, found.c_str());
  if (info.says_simulated_car && OnTerminal()) {
    const std::string said = SimulatedCarNotice(args, wiring);
    if (!said.empty()) std::fprintf(stderr, "%s: %s\n", info.name, said.c_str());
  }
  trace.Start(wiring, lines.found(), machine, host);
  Controllers controllers;
  error = ConnectControllers(machine, controllers, env);
  if (!error.empty()) return Refuse(info, error);
  ControllerInput controller_input(controllers.input.get());
  if (controllers.input) host.Watch(&controller_input);

  const bool on_terminal = Terminal::Available();
  // A program of the family that asks a question takes its answer at the terminal also
  // when its output goes to a file (`quivelan-report --clear > car.txt`).
  const bool keyboard = on_terminal || (!waits_for_keys && ::isatty(STDIN_FILENO));
  host.set_input_is_console(keyboard);
  host.set_output_is_console(::isatty(STDOUT_FILENO));
  ScreenEnvironment screen(machine, env, /*headless=*/!on_terminal && waits_for_keys, devices::ControllerScriptVerbs());
  if (!screen.ok()) return Refuse(info, screen.error());

  // The terminal, when the run has one: the screen, the built-in display beside it, and
  // the keyboard. Without one, only the console's lines go to standard output.
  std::vector<std::unique_ptr<LcdTerminalPanel>> panels;
  std::unique_ptr<Terminal> terminal;
  if (keyboard) {
    terminal = std::make_unique<Terminal>(machine);
    for (int com = 0; com < 2; com++) {
      if (auto* lcd = dynamic_cast<devices::LcdDisplay*>(lines.device(com))) {
        panels.push_back(std::make_unique<LcdTerminalPanel>(*lcd));
        terminal->AddPanel(panels.back().get());
      }
    }
    terminal->Attach(host);
  }
  std::unique_ptr<SearchProgress> progress;
  if (info.shows_progress && ::isatty(STDERR_FILENO)) {
    progress = std::make_unique<SearchProgress>(
        machine, ElmCom(args), info.name, [](std::string_view bytes) { WriteAll(STDERR_FILENO, bytes); },
        [&terminal] { return !terminal || !terminal->showing_screen(); });
    host.BeforeOutput([&progress] { progress->Wipe(); });
  }
  machine.MakeCurrent();
  ResetSystemGlobals();
  int code = RunToEnd(machine, program, info.name);
  host.BeforeOutput(nullptr);
  progress.reset();
  machine.SetInterruptFlag(false);  // the program's handlers have had their turn
  machine.DrainOutput(kDrainLimit);
  // A dump asked for and not written fails the run that would otherwise have succeeded,
  // as the same value does when it cannot be opened at the start.
  if (!screen.AtExit() && code == 0) code = kWiringRefused;
  std::string replay_report;
  for (int com = 0; com < 2; com++) replay_report += ReplayReport(lines.device(com), wiring.car, info.name);
  // After the program's own lines: what to try when it found no chip on a device of this
  // computer, and which device went away under it.
  if (code == kNotDetected) {
    std::string advice = lines.NotDetectedAdvice(ElmCom(args));
    if (!advice.empty()) replay_report += std::string(info.name) + ": " + advice + "\n";
  }
  for (const std::string& lost : lines.Lost()) replay_report += std::string(info.name) + ": " + lost + "\n";
  // Devices go before the terminal is given back, in the reverse order of plugging.
  lines.Unplug();
  trace.Finish(info.name);
  if (terminal) terminal->Restore();
  std::fputs(replay_report.c_str(), stderr);
  return code;
}

namespace {

// Text of the Linux options on standard output. A reader that has gone (`| head -1`)
// ends it quietly, as it would end any filter; a device that takes nothing more
// (/dev/full) is said.
int PrintOut(std::string_view text, const char* name) {
  std::fflush(stdout);
  while (!text.empty()) {
    ssize_t n = ::write(STDOUT_FILENO, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EPIPE) return kReaderGone;
    if (n < 0) {
      std::fprintf(stderr, "%s: cannot write to standard output: %s\n", name, std::strerror(errno));
      return 1;
    }
    text.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

}  // namespace

int RunQuivelan(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const std::string unknown = UnknownLinuxOption(args);
  if (!unknown.empty()) {
    std::fprintf(stderr, "quivelan: unknown option %s (quivelan --help lists the options)\n",
                 QuotedIfNeeded(unknown).c_str());
    return kWiringRefused;
  }
  bool linux_help = false;
  if (TakeLinuxOptions(&args, &linux_help) == LinuxOption::kVersion)
    return PrintOut(std::string(kVersionLine) + "\n", "quivelan");
  ProgramInfo info;
  info.says_simulated_car = true;
  int code = RunProgram(args, ProcessEnvironment(), QuivelanMain, info);
  if (linux_help && code == 0) return PrintOut(LinuxHelp("quivelan"), info.name);
  return code;
}

int RunCompanion(int argc, char** argv, const Companion& companion) {
  std::vector<std::string> args(argv + 1, argv + argc);
  bool linux_help = false;
  if (TakeLinuxOptions(&args, &linux_help) == LinuxOption::kVersion)
    return PrintOut(std::string(companion.version_line) + "\n", companion.name);
  ProgramInfo info;
  info.name = companion.name;
  info.waits_for_keys = false;
  info.no_adapter = companion.no_adapter;
  info.no_adapter_output = companion.no_adapter_output;
  info.shows_progress = true;
  int code = RunProgram(args, ProcessEnvironment(), companion.entry, info);
  if (linux_help && code == 0) return PrintOut(LinuxHelp(companion.name), companion.name);
  return code;
}

}  // namespace host
