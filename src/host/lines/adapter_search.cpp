#include "host/lines/adapter_search.h"

#include <dirent.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <fstream>

#include "base/quote.h"
#include "host/device_access.h"

namespace host {

namespace {

// Not a bare carriage return: that would repeat the chip's last request, which may have
// been a clear. An identification request changes nothing on any ELM32x.
constexpr std::string_view kProbe = "ATI\r";
// After the prompt, this long without more: the answer is over, not noise at a wrong speed.
constexpr int kQuietMs = 30;

class TtyProbe : public ProbeLine {
 public:
  // Keeps a reference to stop_asked, not a copy: the caller's function must outlive the probe.
  TtyProbe(int fd, const StopAsked& stop_asked) : fd_(fd), stop_asked_(stop_asked) {}

  // The flush comes after the change of speed and runs even if the settings could not be read:
  // leftovers of the former speed could otherwise end in '>' and pass for an answer.
  void SetSpeed(uint32_t baud) override {
    termios t{};
    if (::tcgetattr(fd_, &t) == 0) {
      ::cfsetispeed(&t, NearestSpeed(baud));
      ::cfsetospeed(&t, NearestSpeed(baud));
      ::tcsetattr(fd_, TCSANOW, &t);
    }
    ::tcflush(fd_, TCIOFLUSH);
  }

  void Send(std::string_view bytes) override {
    while (!bytes.empty()) {
      ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      // A full output queue is waited on for at most kAnswerWaitMs at a time; a timeout or a
      // signal during that wait falls through to the return below.
      if (n < 0 && errno == EAGAIN) {
        pollfd p{fd_, POLLOUT, 0};
        if (::poll(&p, 1, kAnswerWaitMs) > 0) continue;
      }
      // The rest of the probe is dropped without a report; the caller learns of it only as a speed
      // that does not answer.
      if (n <= 0) return;
      bytes.remove_prefix(static_cast<size_t>(n));
    }
  }

  bool Receive(int timeout_ms, std::string* got) override {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
      // A device that keeps talking never lets poll see the signal.
      if (interrupted()) return false;
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
      pollfd p{fd_, POLLIN, 0};
      int ready = ::poll(&p, 1, static_cast<int>(std::max<decltype(left)>(left, 0)));
      if (ready < 0 && errno == EINTR) interrupted_ = true;
      if (ready <= 0) return false;
      char buf[256];
      ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n > 0) {
        got->append(buf, static_cast<size_t>(n));
        heard_ = true;
        return true;
      }
      // Readable, and nothing there: another program read it first.
      if (n < 0 && errno == EAGAIN) {
        taken_ = true;
        continue;
      }
      return false;
    }
  }

  bool interrupted() const override { return interrupted_ || (stop_asked_ && stop_asked_()); }
  bool answers_taken() const override { return taken_; }
  bool heard() const override { return heard_; }

 private:
  int fd_;
  const StopAsked& stop_asked_;
  bool interrupted_ = false;
  bool taken_ = false;
  bool heard_ = false;
};

// The answer to the probe at the present speed ends in the prompt, and it came within
// `wait_ms` and kMostAnswerBytes.
bool Answers(ProbeLine& line, int wait_ms) {
  using Clock = std::chrono::steady_clock;
  // One deadline for the whole answer: each wait below gets only what is left of it, so bytes that
  // trickle in cannot stretch it.
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(wait_ms);
  auto over = [&](const std::string& got) { return got.size() > kMostAnswerBytes || Clock::now() >= end; };
  std::string got;
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) return false;
    if (!line.Receive(static_cast<int>(left), &got)) return false;
    if (got.size() > kMostAnswerBytes) return false;
    // back() needs a non-empty string, which holds because Receive returns true only after adding
    // bytes.
    if (got.back() != '>') continue;
    // A device that goes on talking is not a chip waiting at its prompt.
    while (line.Receive(kQuietMs, &got)) {
      // Without this check, a device that pauses for less than kQuietMs each time would keep the
      // inner loop going for ever.
      if (over(got)) return false;
    }
    // A signal also makes Receive return false, and that must not count as the quiet after a
    // prompt.
    if (line.interrupted()) return false;
    // More bytes may have followed the first '>'; if they end in something else, the outer loop
    // waits on for the time left.
    if (got.back() == '>') return true;
  }
}

// Names in `dir` that start with `prefix`, in their numbers' order (ttyUSB2 before ttyUSB10).
std::vector<std::string> Entries(const std::string& dir, std::string_view prefix) {
  std::vector<std::string> names;
  // A directory that cannot be opened, such as a by-id that does not exist, gives an empty list
  // and no error.
  if (DIR* d = ::opendir(dir.c_str())) {
    while (dirent* e = ::readdir(d)) {
      std::string n = e->d_name;
      if (n != "." && n != ".." && n.starts_with(prefix)) names.push_back(n);
    }
    ::closedir(d);
  }
  std::sort(names.begin(), names.end(), [](const std::string& one, const std::string& other) {
    // With the same prefix and only digits after it, the shorter name has the lower number; equal
    // lengths compare as text.
    return one.size() != other.size() ? one.size() < other.size() : one < other;
  });
  return names;
}

constexpr const char* kDevicePrefixes[] = {"ttyUSB", "ttyACM", "rfcomm"};

bool IsCharDevice(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode);
}

// A built-in port has a UART behind it when the kernel found one there: its port type,
// as sysfs says it, is not 0 (unknown). Most PCs have ttyS0 to ttyS31 whatever is fitted.
bool HasUart(const std::string& sys, const std::string& name) {
  const std::string tty = sys + "/class/tty/" + name;
  struct stat st {};
  if (::stat((tty + "/device").c_str(), &st) != 0) return false;
  std::ifstream type(tty + "/type");
  int port_type = 0;
  return type >> port_type && port_type != 0;
}

}  // namespace

std::string ListOf(const std::vector<std::string>& items, const char* last) {
  std::string list;
  for (size_t i = 0; i < items.size(); i++) {
    if (i) list += i + 1 == items.size() ? std::string(" ") + last + " " : ", ";
    list += items[i];
  }
  return list;
}

std::string AnswersTaken(const std::string& path, bool surely) {
  const std::vector<DeviceHolder> holders = DeviceHolders(path);
  const std::string takes = surely ? "takes" : "may take";
  if (holders.empty()) return surely ? "another program reads the device and takes the answers: end it first" : "";
  if (holders.size() == 1)
    return "in use by " + HoldersText(holders) + ", which " + takes + " the answers: end it first";
  return "in use by " + HoldersText(holders) + ", one of which " + takes + " the answers: end it first";
}

std::vector<std::string> SerialDevicesPresent(const std::string& dev, const std::string& sys) {
  std::vector<std::string> paths;
  for (const char* prefix : kDevicePrefixes) {
    for (const std::string& n : Entries(dev, prefix))
      if (IsCharDevice(dev + "/" + n)) paths.push_back(dev + "/" + n);
  }
  for (const std::string& n : Entries(dev, "ttyS")) {
    if (IsCharDevice(dev + "/" + n) && HasUart(sys, n)) paths.push_back(dev + "/" + n);
  }
  return paths;
}

std::string AdapterSpeedList() {
  std::vector<std::string> speeds;
  for (uint32_t speed : kAdapterSpeeds) speeds.push_back(std::to_string(speed));
  return ListOf(speeds);
}

SpeedFound FindAdapterSpeed(ProbeLine& line, int wait_ms) {
  SpeedFound found;
  for (uint32_t baud : kAdapterSpeeds) {
    line.SetSpeed(baud);
    line.Send(kProbe);
    bool answered = Answers(line, wait_ms);
    if (line.interrupted()) {
      found.interrupted = true;
      return found;
    }
    if (answered) {
      found.baud = baud;
      return found;
    }
  }
  found.taken = line.answers_taken();
  found.heard = line.heard();
  return found;
}

std::vector<std::string> SerialDeviceCandidates(const std::string& dev) {
  std::vector<std::string> paths;
  std::vector<dev_t> seen;
  auto add = [&](const std::string& path) {
    struct stat st {};
    // stat follows the by-id links, so a link is judged, and compared below, by the device it
    // points to.
    if (::stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return;
    // The same device number means the same device: a ttyUSB0 already added through its by-id link
    // is skipped, and the order of the calls to add decides which name stays.
    if (std::find(seen.begin(), seen.end(), st.st_rdev) != seen.end()) return;
    seen.push_back(st.st_rdev);
    paths.push_back(path);
  };
  std::string by_id = dev + "/serial/by-id";
  for (const std::string& n : Entries(by_id, "")) add(by_id + "/" + n);
  for (const char* prefix : kDevicePrefixes) {
    for (const std::string& n : Entries(dev, prefix)) add(dev + "/" + n);
  }
  return paths;
}

std::string SerialDevicePatterns(const std::string& dev) {
  std::vector<std::string> patterns{dev + "/serial/by-id/*"};
  for (const char* prefix : kDevicePrefixes) patterns.push_back(dev + "/" + prefix + "*");
  return ListOf(patterns);
}

std::unique_ptr<TtyLine> OpenAtAdapterSpeed(const std::string& path, uint32_t* baud, std::string* reason,
                                            bool* interrupted, int wait_ms, const StopAsked& stop_asked) {
  *interrupted = false;
  std::unique_ptr<TtyLine> tty = TtyLine::Open(path, 0, reason);
  if (!tty) return nullptr;
  TtyProbe probe(tty->fd(), stop_asked);
  SpeedFound found = FindAdapterSpeed(probe, wait_ms);
  if (found.baud == 0) {
    *interrupted = found.interrupted;
    *reason = found.interrupted ? "interrupted" : "no adapter answers at " + AdapterSpeedList() + " baud";
    // Answers read first by another program, or none at all while another has the device.
    std::string taken = found.taken || !found.heard ? AnswersTaken(path, found.taken) : "";
    if (!taken.empty()) *reason += "; " + taken;
    return nullptr;
  }
  tty->HoldSpeed(found.baud);
  *baud = found.baud;
  return tty;
}

std::unique_ptr<TtyLine> FindAdapter(const std::vector<std::string>& candidates, std::string* path, uint32_t* baud,
                                     std::string* reason, bool* interrupted, int wait_ms, const StopAsked& stop_asked) {
  *interrupted = false;
  if (candidates.empty()) {
    *reason = "no serial device found (" + SerialDevicePatterns() + ")";
    return nullptr;
  }
  std::vector<std::string> tried;
  bool probed = false;
  for (const std::string& candidate : candidates) {
    std::string why;
    std::unique_ptr<TtyLine> tty = OpenAtAdapterSpeed(candidate, baud, &why, interrupted, wait_ms, stop_asked);
    if (tty) {
      *path = candidate;
      return tty;
    }
    if (*interrupted) {
      *reason = why;
      return nullptr;
    }
    // Whether it was silent is said once for all; other reasons, and who took the
    // answers, with the device.
    std::string name = QuotedIfNeeded(candidate);
    const std::string silence = "no adapter answers at " + AdapterSpeedList() + " baud";
    const bool silent = why.starts_with(silence);
    probed = probed || silent;
    if (silent) why = why.size() > silence.size() + 2 ? why.substr(silence.size() + 2) : "";
    tried.push_back(why.empty() ? name : name + " (" + why + ")");
  }
  if (!probed) {  // not a speed was tried: what kept each device closed is the news
    *reason = "cannot open " + ListOf(tried);
    return nullptr;
  }
  std::string list;
  for (const std::string& t : tried) list += (list.empty() ? "" : ", ") + t;
  *reason = "no adapter answers at " + AdapterSpeedList() + " baud on " + list;
  return nullptr;
}

}  // namespace host
