/*
 * Opens a TCP connection without blocking past a deadline and leaves the relaying to StreamLine.
 * Connect looks the name up, tries its addresses in turn, and builds the line only once the
 * connection has stayed open for a moment.
 */
#include "host/lines/tcp_line.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace host {

namespace {

// The monotonic clock, so that setting the computer's time does not move the deadline.
int64_t MonotonicMs() {
  timespec t{};
  ::clock_gettime(CLOCK_MONOTONIC, &t);
  return int64_t{t.tv_sec} * 1000 + t.tv_nsec / 1000000;
}

// One address: a connected non-blocking socket, or -1 with errno set.
int ConnectOne(const addrinfo& a, int64_t deadline_ms) {
  int fd = ::socket(a.ai_family, a.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a.ai_protocol);
  if (fd < 0) return -1;
  int result = ::connect(fd, a.ai_addr, a.ai_addrlen);
  if (result != 0 && errno == EINPROGRESS) {
    pollfd p{fd, POLLOUT, 0};
    int64_t left = deadline_ms - MonotonicMs();
    // A deadline already past counts as a timeout; a negative value would make poll wait without
    // limit.
    int ready = left > 0 ? ::poll(&p, 1, static_cast<int>(left)) : 0;
    if (ready > 0) {
      // POLLOUT says only that the attempt is over, and SO_ERROR says how it went.
      int so_error = 0;
      socklen_t len = sizeof so_error;
      ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &so_error, &len);
      errno = so_error;
      result = so_error == 0 ? 0 : -1;
    } else if (ready == 0) {
      errno = ETIMEDOUT;
    }  // else EINTR: a stop signal
  }
  if (result != 0) {
    // Kept across close, which may change errno, because Connect reads it to choose between the
    // next address and giving up.
    int e = errno;
    ::close(fd);
    errno = e;
    return -1;
  }
  return fd;
}

// The peer closed (or reset) a connection it had just taken, before a byte was asked.
bool ClosedAtOnce(int fd) {
  // Data alone does not end this wait, and POLLHUP and POLLERR are reported unasked. A connection
  // that stays open costs the full kBusyWaitMs.
  pollfd p{fd, POLLRDHUP, 0};
  int ready = 0;
  do {
    ready = ::poll(&p, 1, TcpLine::kBusyWaitMs);
  } while (ready < 0 && errno == EINTR);
  return ready > 0 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR));
}

}  // namespace

std::unique_ptr<TcpLine> TcpLine::Connect(const std::string& host, uint16_t port, std::string* error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  int looked = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
  if (looked != 0) {
    *error = looked == EAI_SYSTEM ? std::strerror(errno) : ::gai_strerror(looked);
    return nullptr;
  }
  // One deadline for all addresses, counted from after the name lookup: if the first fails after 3
  // s, the next has 2 s left.
  int64_t deadline = MonotonicMs() + kConnectTimeoutMs;
  int fd = -1;
  int last_error = ECONNREFUSED;
  for (addrinfo* a = found; a != nullptr && fd < 0; a = a->ai_next) {
    fd = ConnectOne(*a, deadline);
    if (fd < 0) last_error = errno;
    // A stop signal or a spent deadline ends the whole attempt, while another error, such as a
    // refusal, moves on to the next address.
    if (last_error == EINTR || last_error == ETIMEDOUT) break;
  }
  ::freeaddrinfo(found);
  if (fd < 0) {
    *error = last_error == EINTR ? "interrupted" : std::strerror(last_error);
    return nullptr;
  }
  if (ClosedAtOnce(fd)) {
    ::close(fd);
    *error = kBusy;
    return nullptr;
  }
  // Command lines are short and each waits for its answer: send them at once.
  int on = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  return std::unique_ptr<TcpLine>(new TcpLine(fd));
}

// Without MSG_NOSIGNAL, writing to a closed connection would raise SIGPIPE, which by default kills
// the program; now it fails with EPIPE and WriteQueued ends the line.
ssize_t TcpLine::WriteSome(const uint8_t* bytes, size_t count) { return ::send(fd_, bytes, count, MSG_NOSIGNAL); }

}  // namespace host
