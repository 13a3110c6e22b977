/*
 * Opens, feeds and closes the descriptors behind one serving line, either a pty pair or a TCP
 * listener with its client. OpenPty and Listen hand plain descriptors to the caller; a ServedLine
 * holding them releases them through Close, while Drop lets go of the client alone and keeps the
 * listener for the next one.
 */
#include "host/served_line.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "host/posix_host.h"

namespace host {

void ServedLine::Drop() {
  close(fd);
  fd = -1;
}

void ServedLine::Close() {
  if (fd >= 0) close(fd);
  if (slave >= 0) close(slave);
  if (listener >= 0) close(listener);
}

bool OpenPty(int* master, int* slave, std::string* path) {
  *master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (*master < 0 || grantpt(*master) != 0 || unlockpt(*master) != 0) return false;
  const char* name = ptsname(*master);
  if (!name) return false;
  *path = name;
  *slave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (*slave < 0) return false;
  termios t{};
  if (tcgetattr(*slave, &t) == 0) {
    // Otherwise the line discipline would echo bytes and translate carriage returns, which would
    // garble binary traffic.
    cfmakeraw(&t);
    tcsetattr(*slave, TCSANOW, &t);
  }
  fcntl(*master, F_SETFL, fcntl(*master, F_GETFL) | O_NONBLOCK);
  return true;
}

int Listen(const std::string& address, int port_wanted, int* port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  int one = 1;
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port_wanted));
  if (inet_pton(AF_INET, address.c_str(), &addr.sin_addr) != 1) {
    close(fd);
    errno = EINVAL;
    return -1;
  }
  if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 1) != 0) {
    // close may overwrite errno, so the reason bind or listen failed is carried across it.
    int e = errno;
    close(fd);
    errno = e;
    return -1;
  }
  // For a wanted port of 0 the kernel chooses one at bind, so the number is read back.
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  *port = ntohs(addr.sin_port);
  return fd;
}

void TurnAway(int listener) {
  int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (fd >= 0) close(fd);
}

bool SendToClient(int fd, const std::string& bytes) {
  const int error = WriteWhole(fd, bytes);
  return error == 0 || error == EAGAIN;
}

}  // namespace host
