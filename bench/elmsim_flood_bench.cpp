// quivelan-elmsim under a TCP client that sends as fast as the socket takes: its
// memory (VmRSS) every few seconds, while the client floods bytes without a line end
// and then command lines without pause. The figures belong in bench/README.md.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

long RssKb(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string key;
  long kb = -1;
  while (status >> key) {
    if (key == "VmRSS:") {
      status >> kb;
      break;
    }
  }
  return kb;
}

// Sends `unit` over and over for `seconds`, reading whatever comes back; prints the
// simulator's memory every five seconds.
void Flood(const char* what, int fd, pid_t sim, const std::string& unit, int seconds) {
  std::string block;
  while (block.size() < 65536) block += unit;
  uint64_t sent = 0;
  auto start = Clock::now(), next = start;
  for (;;) {
    auto now = Clock::now();
    if (now >= next) {
      int at = static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(now - start).count());
      std::printf("%-26s %3d s  sent %8.1f MB  VmRSS %6ld kB\n", what, at, sent / 1e6, RssKb(sim));
      std::fflush(stdout);
      if (at >= seconds) return;
      next += std::chrono::seconds(5);
    }
    pollfd p{fd, POLLIN | POLLOUT, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char sink[65536];
    // What the chip answers is not measured: thrown away (an error shows at the next send).
    if ((p.revents & POLLIN) && ::read(fd, sink, sizeof sink) < 0) continue;
    if (p.revents & POLLOUT) {
      ssize_t n = ::send(fd, block.data(), block.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n > 0) sent += static_cast<uint64_t>(n);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::string self(argv[0]);
  std::string sim_path = argc > 1 ? argv[1] : self.substr(0, self.rfind('/') + 1) + "quivelan-elmsim";
  int seconds = argc > 2 ? std::atoi(argv[2]) : 60;
  int out[2];
  if (::pipe(out) != 0) return 1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  char* sim_argv[] = {sim_path.data(), const_cast<char*>("--tcp"), const_cast<char*>("0"), nullptr};
  pid_t sim = -1;
  if (posix_spawn(&sim, sim_path.c_str(), &actions, nullptr, sim_argv, environ) != 0) {
    std::fprintf(stderr, "cannot start %s\n", sim_path.c_str());
    return 1;
  }
  ::close(out[1]);
  char where[64] = {};
  ssize_t got = ::read(out[0], where, sizeof where - 1);
  std::string address(where, got > 0 ? static_cast<size_t>(got) : 0);
  int port = std::atoi(address.substr(address.find(':') + 1).c_str());
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    std::fprintf(stderr, "cannot connect to port %d\n", port);
    ::kill(sim, SIGKILL);
    return 1;
  }
  std::printf("quivelan-elmsim at %s", address.c_str());
  Flood("bytes without a line end", fd, sim, "A", seconds / 2);
  Flood("command lines", fd, sim, "ATI\r", seconds - seconds / 2);
  ::close(fd);
  ::kill(sim, SIGTERM);
  ::waitpid(sim, nullptr, 0);
  return 0;
}
