#include "host/posix_host.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "base/quote.h"
#include "host/text_file.h"
#include "pc/cp437.h"

namespace host {

namespace {

// Every signal whose default would end the process without its exit procedures, but
// the crashes (crash_guard.h), which cannot wait for the program to see them.
std::vector<int> StopSignals() {
  std::vector<int> signals = {SIGINT,    SIGTERM, SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
                              SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGIO,   SIGPWR,  SIGSTKFLT};
  for (int signal_number = SIGRTMIN; signal_number <= SIGRTMAX; signal_number++) signals.push_back(signal_number);
  return signals;
}
constexpr int64_t kNsPerSecond = 1000000000;
// A wait on time wakes this much before the sleep is likely to end, and at most this much.
constexpr int64_t kOnTimeMarginNs = 10'000;
constexpr int64_t kOnTimeLeadMaxNs = 200'000;

// Signal handlers are the process's, so this state is too: one host at a time owns it.
PosixHost* signal_owner = nullptr;
volatile sig_atomic_t stop_signal = 0;
int wake_pipe[2] = {-1, -1};

void OnStopSignal(int signal) {
  int saved_errno = errno;
  if (stop_signal == 0) stop_signal = signal;
  // Wakes a ppoll that is about to sleep or sleeping: the byte stays until it looks.
  char byte = 0;
  if (wake_pipe[1] >= 0 && ::write(wake_pipe[1], &byte, 1) < 0) {
    // The pipe is full: it will wake anyway.
  }
  errno = saved_errno;
}

void DrainWakePipe() {
  char bytes[64];
  while (::read(wake_pipe[0], bytes, sizeof bytes) > 0) {
  }
}

int64_t Elapsed(const timespec& from, const timespec& to) {
  return (to.tv_sec - from.tv_sec) * kNsPerSecond + (to.tv_nsec - from.tv_nsec);
}

}  // namespace

HostInput::~HostInput() {
  if (watcher_) watcher_->Unwatch(this);
}

PosixHost::PosixHost(Clock clock) : clock_(clock) {
  timespec wall{};
  ::clock_gettime(CLOCK_REALTIME, &wall);
  ::clock_gettime(CLOCK_MONOTONIC, &start_);
  tm local{};
  ::localtime_r(&wall.tv_sec, &local);
  int64_t seconds = (local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec;
  time_of_day_at_start_ = pc::Time{seconds * kNsPerSecond + wall.tv_nsec};
  date_at_start_ = {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
  // A sleep until the next character on a line ends when it is due, not up to 50 us
  // later as the kernel would otherwise let it.
  if (clock_ == Clock::kReal) ::prctl(PR_SET_TIMERSLACK, 1UL);
}

PosixHost::~PosixHost() {
  ReleaseStopSignals();
  for (HostInput* input : inputs_) input->watcher_ = nullptr;
}

pc::Time PosixHost::Now() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return pc::Time{Elapsed(start_, now)};
}

void PosixHost::Watch(HostInput* input) {
  if (input->watcher_ == this) return;
  if (input->watcher_) input->watcher_->Unwatch(input);
  input->watcher_ = this;
  inputs_.push_back(input);
}

void PosixHost::Unwatch(HostInput* input) {
  auto it = std::find(inputs_.begin(), inputs_.end(), input);
  if (it == inputs_.end()) return;
  inputs_.erase(it);
  input->watcher_ = nullptr;
}

bool PosixHost::Watching(const HostInput* input) const {
  return std::find(inputs_.begin(), inputs_.end(), input) != inputs_.end();
}

void PosixHost::AddRefresh(std::function<void()> refresh) { refreshes_.push_back(std::move(refresh)); }

void PosixHost::Service() {
  for (auto& refresh : refreshes_) refresh();
  timespec zero{};
  Poll(&zero);
}

void PosixHost::WaitUntil(pc::Time until) {
  for (auto& refresh : refreshes_) refresh();
  // A stop already asked for must not wait for the next clock event.
  bool stopping = signal_owner == this && stop_signal != 0;
  if (until == pc::kNever && !stopping) {
    Poll(nullptr);
    return;
  }
  int64_t left = stopping ? 0 : std::max<int64_t>(until.ns - Now().ns, 0);
  timespec timeout{static_cast<time_t>(left / kNsPerSecond), static_cast<long>(left % kNsPerSecond)};
  Poll(&timeout);
}

void PosixHost::WaitUntilOnTime(pc::Time until) {
  if (until == pc::kNever || StopAsked()) {
    WaitUntil(until);
    return;
  }
  const pc::Time wake{until.ns - std::clamp<int64_t>(late_ns_ + kOnTimeMarginNs, 0, kOnTimeLeadMaxNs)};
  if (Now() < wake) {
    WaitUntil(wake);
    const pc::Time now = Now();
    if (now < wake) return;  // input woke it: the machine looks at it first
    late_ns_ += (std::min<int64_t>(now.ns - wake.ns, kOnTimeLeadMaxNs) - late_ns_) / 8;
  }
  // Input is served at least once, as a wait whose time has already come serves it.
  timespec zero{};
  do {
    if (Poll(&zero) || StopAsked()) return;
  } while (Now() < until);
}

bool PosixHost::Poll(const timespec* timeout) {
  poll_fds_.clear();
  polled_.clear();
  if (signal_owner == this) {
    poll_fds_.push_back({wake_pipe[0], POLLIN, 0});
    polled_.push_back(nullptr);
  }
  for (HostInput* input : inputs_) {
    short events = 0;
    if (input->WantsRead()) events |= POLLIN;
    if (input->WantsWrite()) events |= POLLOUT;
    // Nothing wanted: a negative descriptor, so that not even a hang-up wakes the wait.
    poll_fds_.push_back({events ? input->fd() : -1, events, 0});
    polled_.push_back(input);
  }
  if (::ppoll(poll_fds_.data(), poll_fds_.size(), timeout, nullptr) <= 0) return false;  // EINTR: PendingStop sees it
  bool served = false;
  for (size_t i = 0; i < poll_fds_.size(); i++) {
    short ready = poll_fds_[i].revents;
    if (ready == 0) continue;
    HostInput* input = polled_[i];
    if (input == nullptr) {
      DrainWakePipe();
      continue;
    }
    // An input served earlier in this round may have unwatched (or destroyed) it.
    if (!Watching(input)) continue;
    if (ready & POLLNVAL) {  // closed behind the host's back: it can never be served
      Unwatch(input);
      continue;
    }
    if (ready & (POLLIN | POLLHUP | POLLERR)) input->Readable();
    if ((ready & POLLOUT) && Watching(input)) input->Writable();
    served = true;
  }
  return served;
}

int PosixHost::PendingStop() {
  if (reader_gone_) {
    reader_gone_ = false;
    return 128 + SIGPIPE;
  }
  if (signal_owner != this || stop_signal == 0) return 0;
  int signal = stop_signal;
  stop_signal = 0;
  return 128 + signal;
}

bool PosixHost::StopAsked() const { return signal_owner == this && stop_signal != 0; }

void PosixHost::CatchStopSignals() {
  if (signal_owner != nullptr) return;
  if (::pipe2(wake_pipe, O_NONBLOCK | O_CLOEXEC) != 0) wake_pipe[0] = wake_pipe[1] = -1;
  signal_owner = this;
  stop_signal = 0;
  const std::vector<int> signals = StopSignals();
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  for (int sig : signals) sigaddset(&action.sa_mask, sig);
  saved_actions_.clear();
  for (int sig : signals) {
    saved_actions_.push_back({sig, {}});
    ::sigaction(sig, &action, &saved_actions_.back().second);
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  saved_actions_.push_back({SIGPIPE, {}});
  ::sigaction(SIGPIPE, &ignore, &saved_actions_.back().second);
}

void PosixHost::ReleaseStopSignals() {
  if (signal_owner != this) return;
  for (const auto& [sig, saved] : saved_actions_) ::sigaction(sig, &saved, nullptr);
  saved_actions_.clear();
  for (int& fd : wake_pipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
  stop_signal = 0;
  signal_owner = nullptr;
}

uint16_t DosErrorFromErrno(int error) {
  switch (error) {
    case ENOENT: return pc::kDosFileNotFound;
    case ENOTDIR: return pc::kDosPathNotFound;
    case EMFILE:
    case ENFILE: return pc::kDosTooManyOpenFiles;
    case EACCES:
    case ELOOP:
    case EPERM:
    case EISDIR:
    case EROFS:
    case ETXTBSY: return pc::kDosAccessDenied;
    case EBADF: return pc::kDosInvalidHandle;
    default: return pc::kDosDiskWriteError;  // ENOSPC, EIO, EPIPE, EDQUOT ...
  }
}

std::string LineOutputText(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char byte : bytes) {
    if (byte == 7 || byte == 8 || byte == 9 || byte == 10 || byte == 13) {
      out += static_cast<char>(byte);
    } else {
      pc::AppendUtf8(out, pc::kCp437[byte]);
    }
  }
  return out;
}

int WriteWhole(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;  // nothing taken of a non-empty buffer: the other end is gone
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

uint16_t WriteAll(int fd, std::string_view bytes) {
  const int error = WriteWhole(fd, bytes);
  return error ? DosErrorFromErrno(error) : static_cast<uint16_t>(pc::kDosOk);
}

// The program's bytes are code page 437 and may hold any control code.
uint16_t PosixHost::WriteConsole(std::string_view bytes) {
  if (before_output_) before_output_();
  if (streams_) return streams_->WriteConsole(bytes);
  uint16_t error = WriteAll(STDOUT_FILENO, LineOutputText(bytes));
  // The reader of a pipe has had all it wanted (`quivelan /? | head -1`): the run ends
  // quietly, as a filter does, and not with a disk error.
  if (error != pc::kDosOk && errno == EPIPE) {
    reader_gone_ = true;
    return pc::kDosOk;
  }
  return error;
}
uint16_t PosixHost::CommitConsole() {
  if (reader_gone_) return DosErrorFromErrno(EPIPE);
  struct stat info {};
  if (::fstat(STDOUT_FILENO, &info) != 0) return DosErrorFromErrno(errno);
  if (S_ISREG(info.st_mode) && ::fsync(STDOUT_FILENO) != 0) return DosErrorFromErrno(errno);
  return pc::kDosOk;
}

void PosixHost::FlushKeyboard() {
  if (streams_) streams_->FlushInput();
}

uint16_t PosixHost::WriteError(std::string_view bytes) {
  if (before_output_) before_output_();
  if (streams_) return streams_->WriteError(bytes);
  return WriteAll(STDERR_FILENO, bytes);
}

uint16_t PosixHost::CreateFile(const std::string& name, int* handle) {
  // The program's run-time error says only its number; which file and why is said here.
  const auto refuse = [&](const std::string& why, uint16_t error) {
    WriteError("quivelan: cannot create " + QuotedIfNeeded(name) + ": " + why + "\n");
    return error;
  };
  // Not a FIFO (a reader that never comes would hold the run for ever) nor a device: a
  // file of the program is a regular file, as DOS refuses a device's name for one.
  struct stat before {};
  if (::lstat(name.c_str(), &before) == 0 && !S_ISREG(before.st_mode) && !S_ISLNK(before.st_mode) &&
      !S_ISDIR(before.st_mode))
    return refuse(kNotARegularFile, pc::kDosAccessDenied);
  // Not through a symbolic link: one planted where the log goes could point at any file
  // the user may write, and the log would empty it. Not waiting on a FIFO planted since.
  int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0666);
  if (fd < 0) {
    const int error = errno;
    if (error == ENXIO) return refuse(kNotARegularFile, pc::kDosAccessDenied);
    return refuse(error == ELOOP ? kLinkNotFollowed : std::strerror(error), DosErrorFromErrno(error));
  }
  struct stat opened {};
  if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
    ::close(fd);
    return refuse(kNotARegularFile, pc::kDosAccessDenied);
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  *handle = fd;
  return pc::kDosOk;
}

uint16_t PosixHost::WriteFile(int handle, std::string_view bytes) { return WriteAll(handle, bytes); }

uint16_t PosixHost::CloseFile(int handle) {
  if (::close(handle) != 0) return DosErrorFromErrno(errno);
  return pc::kDosOk;
}

}  // namespace host
