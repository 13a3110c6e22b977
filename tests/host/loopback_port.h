// A TCP port on the loopback interface that a test holds: a listening one plays a WiFi
// adapter; one only bound refuses connections, and nobody else can take it meanwhile.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>

namespace testing_support {

class LoopbackPort {
 public:
  explicit LoopbackPort(bool listen) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), len);
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    if (listen) ::listen(fd_, 1);
  }
  ~LoopbackPort() {
    if (peer_ >= 0) ::close(peer_);
    ::close(fd_);
  }
  uint16_t port() const { return port_; }
  void Accept() { peer_ = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC); }
  void Send(const std::string& s) { ::send(peer_, s.data(), s.size(), 0); }
  std::string Receive(size_t count) {
    std::string got;
    while (got.size() < count) {
      pollfd p{peer_, POLLIN, 0};
      if (::poll(&p, 1, 2000) <= 0) break;
      char buf[1024];
      ssize_t n = ::recv(peer_, buf, sizeof buf, 0);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
    return got;
  }
  void ClosePeer() {
    ::close(peer_);
    peer_ = -1;
  }

 private:
  int fd_ = -1;
  int peer_ = -1;
  uint16_t port_ = 0;
};

}  // namespace testing_support
