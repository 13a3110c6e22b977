// What the program's waiting costs on the real clock, and how soon it sees a byte.
//
// 1. CPU: for four seconds the program polls a silent COM1 line and the time of day
//    without pause, as every wait of the program does; the host must sleep through it.
// 2. Latency: a pty peer writes single bytes at random moments while the program polls;
//    the time from the peer's write to the byte being in the driver's ring.
//
// 3. The program itself, waiting at its menu and in a box on a terminal (a pty), with
//    no controller, the simulated joystick, the simulated GamePad Pro (/GPP) and a host
//    input device (a pipe that stays silent, read as a joystick device is): CPU time.
//
// Usage: idle_poll_bench [seconds [program case]]   (default 4 s, every case; a case by a
// word of its name, such as GamePad, runs only the program with that controller)
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "../tests/support/pty.h"
#include "app/app.h"
#include "base/globals.h"
#include "devices/analog_joystick.h"
#include "devices/gamepad_pro.h"
#include "devices/lcd_display.h"
#include "host/controllers/controllers.h"
#include "host/lines/serial_lines.h"
#include "host/lines/tty_line.h"
#include "host/posix_host.h"
#include "host/terminal/lcd_terminal_panel.h"
#include "host/terminal/terminal.h"
#include "host/wiring.h"
#include "pc/api.h"
#include "pc/game_port.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "serial/serial.h"

namespace {

int64_t MonotonicNs() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}

// The program's own thread: a benchmark's helper threads do not count.
double CpuSeconds() {
  rusage u{};
  ::getrusage(RUSAGE_THREAD, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Pty {
  int master = -1;
  std::string path;
  Pty() {
    master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ::grantpt(master);
    ::unlockpt(master);
    path = ::ptsname(master);
  }
  ~Pty() { ::close(master); }
};

// A real-clock machine with COM1 on a pty, opened by the program's driver.
struct Rig {
  host::PosixHost host{host::PosixHost::Clock::kReal};
  pc::Machine machine{&host};
  Pty pty;
  std::unique_ptr<host::TtyLine> line;

  explicit Rig(BaudCode baud) {
    std::string error;
    line = host::TtyLine::Open(pty.path, 0, &error);
    if (!line) {
      std::fprintf(stderr, "idle_poll_bench: %s: %s\n", pty.path.c_str(), error.c_str());
      std::exit(1);
    }
    host.Watch(line.get());
    machine.uart(0).Plug(line.get());
    machine.MakeCurrent();
    ResetSystemGlobals();
    SerialOpen(0, baud, kParityNone, kDataBits8, kStopBits1, kFlowNone);
  }
  ~Rig() {
    SerialClose(0);
    machine.uart(0).Plug(nullptr);
  }
};

void PollOnce() {
  uint16_t hour, minute, second, hundredths;
  pc::GetTime(hour, minute, second, hundredths);
}

void MeasureCpu(double seconds) {
  Rig rig(7);
  double cpu_before = CpuSeconds();
  int64_t start = MonotonicNs(), end = start + static_cast<int64_t>(seconds * 1e9);
  uint64_t polls = 0;
  while (MonotonicNs() < end) {
    if (SerialCharReady(0)) SerialReadChar(0);
    PollOnce();
    polls++;
  }
  double cpu = CpuSeconds() - cpu_before;
  double wall = double(MonotonicNs() - start) / 1e9;
  std::printf("idle wait, silent line: %.2f s wall, %.1f ms CPU = %.3f%% of one core, %llu polls\n", wall, cpu * 1e3,
              100.0 * cpu / wall, static_cast<unsigned long long>(polls));
}

void MeasureLatency(BaudCode baud, const char* name, int samples) {
  Rig rig(baud);
  std::atomic<int64_t> written_at{0};
  std::atomic<bool> done{false};
  std::thread peer([&] {
    std::mt19937 random(12345);
    std::uniform_int_distribution<int> pause_us(5000, 25000);
    for (int i = 0; i < samples; i++) {
      std::this_thread::sleep_for(std::chrono::microseconds(pause_us(random)));
      written_at = MonotonicNs();
      char digit = static_cast<char>('0' + i % 10);
      if (::write(rig.pty.master, &digit, 1) != 1) break;
      // The next byte only once this one has been seen.
      while (written_at.load() != 0 && !done) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    done = true;
  });
  std::vector<double> latencies_ms;
  while (!done || SerialCharReady(0)) {
    if (SerialCharReady(0)) {
      int64_t seen = MonotonicNs();
      SerialReadChar(0);
      latencies_ms.push_back(double(seen - written_at.load()) / 1e6);
      written_at = 0;
    }
    PollOnce();
  }
  peer.join();
  std::sort(latencies_ms.begin(), latencies_ms.end());
  size_t n = latencies_ms.size();
  if (n == 0) return;
  std::printf("pty byte to ring at %s: %zu bytes, median %.3f ms, 90%% %.3f ms, max %.3f ms\n", name, n,
              latencies_ms[n / 2], latencies_ms[n * 9 / 10], latencies_ms[n - 1]);
}

enum class Controller { kNone, kJoystick, kGamepad, kHostDevice };

struct ProgramCase {
  const char* name;
  Controller controller;
  bool lcd = false;  // /LCD on the built-in display, drawn beside the screen
};

// A pipe nobody writes to, read as the host's joystick device would be.
class SilentDevice : public host::HostInput {
 public:
  explicit SilentDevice(host::HostController* c) : c_(c) {}
  int fd() const override { return c_->fd(); }
  void Readable() override { c_->Readable(); }

 private:
  host::HostController* c_;
};

// CPU per second of the whole program on the real clock: at its menu from `settle`
// for `seconds`, then in the Clear confirmation box for as long.
void MeasureProgram(const ProgramCase& c, double seconds) {
  host::PosixHost host(host::PosixHost::Clock::kReal);
  pc::MachineConfig config;
  if (c.controller == Controller::kGamepad) config.args.push_back("/GPP");
  if (c.lcd) config.args.push_back("/LCD");
  pc::Machine machine(&host, config);
  host::Wiring wiring;
  std::string error;
  const char* com2 = c.lcd ? "lcd" : "none";
  auto env = [com2](const char* name) -> const char* { return std::string(name) == "QUIVELAN_COM2" ? com2 : nullptr; };
  if (!host::ReadWiring(env, false, &wiring, &error)) std::exit(1);
  wiring.clock = host::PosixHost::Clock::kReal;
  host::SerialLines lines;
  if (!lines.Plug(wiring, host, machine, &error)) {
    std::fprintf(stderr, "idle_poll_bench: %s\n", error.c_str());
    std::exit(1);
  }
  devices::AnalogJoystick stick;
  devices::GamepadPro pad(machine);
  int pipe_fds[2] = {-1, -1};
  std::unique_ptr<host::HostController> device;
  std::unique_ptr<SilentDevice> watched;
  if (c.controller == Controller::kJoystick || c.controller == Controller::kHostDevice) {
    machine.game_port().Plug(&stick);
  }
  if (c.controller == Controller::kGamepad) machine.game_port().Plug(&pad);
  if (c.controller == Controller::kHostDevice && ::pipe(pipe_fds) == 0) {
    device = std::make_unique<host::HostController>(pipe_fds[0], host::InputApi::kJoystick, host::InputMap::Default(),
                                                    &stick, nullptr);
    watched = std::make_unique<SilentDevice>(device.get());
    host.Watch(watched.get());
  }
  testing_support::Pty pty(25, 80);
  host::Terminal terminal(machine, pty.out, pty.in, "xterm-256color");
  std::unique_ptr<host::LcdTerminalPanel> panel;
  if (auto* lcd = dynamic_cast<devices::LcdDisplay*>(lines.device(1))) {
    panel = std::make_unique<host::LcdTerminalPanel>(*lcd);
    terminal.AddPanel(panel.get());
  }
  terminal.Attach(host);
  std::atomic<bool> done{false};
  std::thread drain([&] {
    while (!done) pty.Drain();
  });

  const pc::Time settle = pc::Seconds(2);
  const pc::Time span = pc::Nanoseconds(static_cast<int64_t>(seconds * 1e9));
  double cpu[4] = {};
  int64_t wall[4] = {};
  auto mark = [&](int i) {
    cpu[i] = CpuSeconds();
    wall[i] = MonotonicNs();
  };
  pc::Scheduler& scheduler = machine.scheduler();
  scheduler.At(settle, [&] { mark(0); });
  scheduler.At(settle + span, [&] {
    mark(1);
    machine.PushKey(pc::bios_key::kDown);
    machine.PushKey(pc::bios_key::kEnter);
  });
  scheduler.At(settle + span + pc::Seconds(1), [&] { mark(2); });
  scheduler.At(settle + span + pc::Seconds(1) + span, [&] {
    mark(3);
    machine.Halt(0);
  });
  machine.MakeCurrent();
  ResetSystemGlobals();
  try {
    QuivelanMain();
  } catch (const pc::ProgramEnd&) {
  }
  lines.Unplug();
  terminal.Restore();
  done = true;
  drain.join();
  watched.reset();
  device.reset();
  if (pipe_fds[1] >= 0) ::close(pipe_fds[1]);
  auto share = [&](int from) {
    return 100.0 * (cpu[from + 1] - cpu[from]) / (double(wall[from + 1] - wall[from]) / 1e9);
  };
  std::printf("program, %-26s menu %.2f%% of one core, box %.2f%%\n", c.name, share(0), share(2));
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = argc > 1 ? std::atof(argv[1]) : 4.0;
  if (argc <= 2) {
    MeasureCpu(seconds);
    MeasureLatency(7, "9600 baud (one character takes 1.04 ms)", 200);
    MeasureLatency(11, "115200 baud (0.087 ms)", 200);
  }
  const ProgramCase programs[] = {
      {"no controller:", Controller::kNone},
      {"simulated joystick:", Controller::kJoystick},
      {"simulated GamePad Pro:", Controller::kGamepad},
      {"host input device:", Controller::kHostDevice},
      {"LCD panel, no controller:", Controller::kNone, true},
      {"LCD panel, GamePad Pro:", Controller::kGamepad, true},
  };
  for (const ProgramCase& c : programs) {
    if (argc <= 2 || std::strstr(c.name, argv[2])) MeasureProgram(c, seconds);
  }
  return 0;
}
