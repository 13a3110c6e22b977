// The line the simulator serves its clients on: a pseudo-terminal, or a TCP listener
// and the one client it has taken. The sockets and the pty as the real adapters offer
// them, and nothing of the chip.
#pragma once

#include <string>

namespace host {

// The line the simulator serves: a pty, whose slave stays open here so that clients
// may come and go, or a TCP listener and the one client it has taken.
struct ServedLine {
  bool pty = true;
  int fd = -1, slave = -1, listener = -1;

  bool Connected() const { return fd >= 0; }
  // The TCP client left.
  void Drop();
  void Close();
};

// A pty's master, raw and not blocking, and its slave, open here too so that clients
// may come and go; false with errno set.
bool OpenPty(int* master, int* slave, std::string* path);
// A socket listening on `address`:`port_wanted` (0: any free port), and the port it
// has; -1 with errno set.
int Listen(const std::string& address, int port_wanted, int* port);
// A second client while one is served, turned away at once: a real WiFi adapter
// serves one, and the client learns it now rather than by a time-out.
void TurnAway(int listener);
// All of `bytes` to the client; false when the peer has gone. With nobody reading,
// what does not fit is lost, as on a serial line whose other end is not listening.
bool SendToClient(int fd, const std::string& bytes);

}  // namespace host
