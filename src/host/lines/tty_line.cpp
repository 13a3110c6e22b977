#include "host/lines/tty_line.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/crash_guard.h"
#include "host/device_access.h"
#include "pc/uart_8250.h"

namespace host {

namespace {

// How long closing waits for the device to send what the program wrote last.
constexpr int kCloseFlushMs = 500;
constexpr int kCloseDrainMs = 1000;

void WaitForOutput(int fd, int timeout_ms) {
  for (int waited = 0; waited < timeout_ms; waited++) {
    int pending = 0;
    if (::ioctl(fd, TIOCOUTQ, &pending) != 0 || pending == 0) return;
    timespec ms{0, 1000000};
    ::nanosleep(&ms, nullptr);
  }
  ::tcflush(fd, TCOFLUSH);  // a device that does not send would hold the close for good
}

}  // namespace

termios LineTermios(const termios& base, const pc::LineSettings& line, uint32_t fixed_baud) {
  termios t = base;
  ::cfmakeraw(&t);
  // No flow control of the host's own: XON/XOFF bytes and RTS are the program's.
  t.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
  t.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  t.c_cflag |= CLOCAL | CREAD;
  static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
  t.c_cflag |= kSizes[line.lcr & pc::Lcr::WordLengthMask];
  if (line.lcr & pc::Lcr::TwoStop) t.c_cflag |= CSTOPB;
  if (line.lcr & pc::Lcr::Parity) {
    t.c_cflag |= PARENB;
    // Odd, or with stick parity a mark bit: the UART's "even" bit clear.
    if (!(line.lcr & pc::Lcr::EvenParity)) t.c_cflag |= PARODD;
    if (line.lcr & pc::Lcr::StickParity) t.c_cflag |= CMSPAR;
  }
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  uint32_t baud = fixed_baud ? fixed_baud : line.baud;
  if (baud != 0) {
    ::cfsetispeed(&t, NearestSpeed(baud));
    ::cfsetospeed(&t, NearestSpeed(baud));
  }
  return t;
}

std::unique_ptr<TtyLine> TtyLine::Open(const std::string& path, uint32_t fixed_baud, std::string* error) {
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *error = OpenRefusal(path, errno);
    return nullptr;
  }
  // TIOCEXCL keeps out other programs, but not the superuser; the lock keeps out every
  // program that asks for it, ourselves included.
  termios saved{};
  std::string refusal;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    refusal = OpenRefusal(path, errno == EWOULDBLOCK ? EBUSY : errno);
  } else if (::tcgetattr(fd, &saved) != 0) {
    refusal = errno == ENOTTY ? "not a serial device" : std::strerror(errno);
  }
  if (!refusal.empty()) {
    ::close(fd);
    *error = refusal;
    return nullptr;
  }
  ::ioctl(fd, TIOCEXCL);
  std::unique_ptr<TtyLine> line(new TtyLine(fd, saved, fixed_baud));
  termios raw = LineTermios(saved, pc::LineSettings{}, fixed_baud);
  if (::tcsetattr(fd, TCSANOW, &raw) != 0) {
    *error = std::strerror(errno);
    return nullptr;
  }
  return line;
}

TtyLine::TtyLine(int fd, const termios& saved, uint32_t fixed_baud)
    : StreamLine(fd), saved_(saved), fixed_baud_(fixed_baud) {
  if (::ioctl(fd, TIOCMGET, &saved_modem_) != 0) modem_lines_ = false;
  TtyRestore tty;
  tty.fd = fd;
  tty.saved = saved;
  tty.modem = modem_lines_ ? saved_modem_ : -1;
  tty.exclusive = true;
  guard_ = GuardTty(tty);
}

TtyLine::~TtyLine() {
  if (!ended()) {
    Flush(kCloseFlushMs);
    WaitForOutput(fd_, kCloseDrainMs);
  }
  ::tcsetattr(fd_, TCSANOW, &saved_);
  if (modem_lines_ && applied_modem_ >= 0) ::ioctl(fd_, TIOCMSET, &saved_modem_);
  ::ioctl(fd_, TIOCNXCL);
  ReleaseTty(guard_);
  Close();
}

void TtyLine::LineChanged(const pc::LineSettings& line) {
  termios now{};
  if (::tcgetattr(fd_, &now) == 0) {
    termios next = LineTermios(now, line, fixed_baud_);
    // A device that refuses a setting keeps the one it has; the bytes still flow.
    ::tcsetattr(fd_, TCSANOW, &next);
  }
  SetModemLines(line.mcr);
}

void TtyLine::HoldSpeed(uint32_t baud) {
  fixed_baud_ = baud;
  termios now{};
  if (::tcgetattr(fd_, &now) == 0) {
    termios next = LineTermios(now, pc::LineSettings{}, fixed_baud_);
    ::tcsetattr(fd_, TCSANOW, &next);
  }
}

void TtyLine::SetModemLines(uint8_t mcr) {
  int wanted = ((mcr & pc::Mcr::Dtr) ? TIOCM_DTR : 0) | ((mcr & pc::Mcr::Rts) ? TIOCM_RTS : 0);
  if (!modem_lines_ || wanted == applied_modem_) return;
  int lines = 0;
  if (::ioctl(fd_, TIOCMGET, &lines) == 0) {
    lines = (lines & ~(TIOCM_DTR | TIOCM_RTS)) | wanted;
    if (::ioctl(fd_, TIOCMSET, &lines) == 0) {
      applied_modem_ = wanted;
      return;
    }
  }
  modem_lines_ = false;  // ptys and some adapters have none
}

}  // namespace host
