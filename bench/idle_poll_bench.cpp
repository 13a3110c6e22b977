// What the program's waiting costs on the real clock, and how soon it sees a byte.
//
// 1. CPU: for four seconds the program polls a silent COM1 line and the time of day
//    without pause, as every wait of the program does; the host must sleep through it.
// 2. Latency: a pty peer writes single bytes at random moments while the program polls;
//    the time from the peer's write to the byte being in the driver's ring.
//
// Usage: idle_poll_bench [seconds]   (default 4)
#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/globals.h"
#include "host/lines/tty_line.h"
#include "host/posix_host.h"
#include "pc/api.h"
#include "pc/machine.h"
#include "serial/serial.h"

namespace {

int64_t MonotonicNs() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec;
}

double CpuSeconds() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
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

}  // namespace

int main(int argc, char** argv) {
  double seconds = argc > 1 ? std::atof(argv[1]) : 4.0;
  MeasureCpu(seconds);
  MeasureLatency(7, "9600 baud (one character takes 1.04 ms)", 200);
  MeasureLatency(11, "115200 baud (0.087 ms)", 200);
  return 0;
}
