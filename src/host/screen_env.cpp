#include "host/screen_env.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/quote.h"
#include "devices/lcd_text.h"
#include "host/posix_host.h"
#include "host/text_file.h"
#include "pc/screen_dump.h"

namespace host {

bool VideoFromEnvironment(const Environment& env, pc::MachineConfig& config, std::string* error) {
  const char* v = env("QUIVELAN_VIDEO");
  std::string name = v ? v : "vga";
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (name == "vga" || name.empty()) {
    config.adapter = pc::Adapter::kVga;
  } else if (name == "ega") {
    config.adapter = pc::Adapter::kEga;
  } else if (name == "cga") {
    config.adapter = pc::Adapter::kCga;
  } else if (name == "mda") {
    config.adapter = pc::Adapter::kMda;
  } else {
    *error = "QUIVELAN_VIDEO=" + QuotedIfNeeded(name) + ": the adapter is vga, ega, cga or mda";
    return false;
  }
  return true;
}

std::string NoTerminalAdvice(bool input_is_terminal, bool output_is_terminal) {
  const char* report = "; for the codes and the rest of the car without a screen, run quivelan-report";
  if (input_is_terminal && !output_is_terminal)
    return std::string("standard output is not a terminal (a pipe or a file), so the screen cannot show: run ") +
           "quivelan without redirecting its output" + report;
  if (output_is_terminal && !input_is_terminal)
    return std::string("standard input is not a terminal, so no key can be pressed: run quivelan from a ") +
           "terminal without redirecting its input" + report;
  return std::string("no terminal to show the screen on and take keys from: over ssh, connect with ssh -t ") +
         "(ssh -t HOST quivelan)" + report;
}

namespace {

// The whole of a script file; false and why when it is not a file that can be read, or
// it is larger than a script needs. Never waits: a FIFO or a device is refused.
bool ReadScript(const char* file, std::string* text, std::string* reason) {
  int fd = ::open(file, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    *reason = "cannot read the file";
    return false;
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
    ::close(fd);
    *reason = S_ISDIR(st.st_mode) ? "a directory, not a file" : "not a file";
    return false;
  }
  char buf[65536];
  for (;;) {
    // One byte beyond the limit tells a file that is too long from one that fits.
    ssize_t n = ::read(fd, buf, std::min(sizeof buf, kMaxScriptBytes + 1 - text->size()));
    if (n > 0) {
      text->append(buf, static_cast<size_t>(n));
      if (text->size() <= kMaxScriptBytes) continue;
      ::close(fd);
      *reason = "larger than " + std::to_string(kMaxScriptBytes) + " bytes, more than a script needs";
      return false;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) *reason = std::string("cannot read the file: ") + std::strerror(errno);
    ::close(fd);
    return n == 0;
  }
}

}  // namespace

ScreenEnvironment::ScreenEnvironment(pc::Machine& machine, const Environment& env, bool headless,
                                     devices::ScriptVerbs verbs)
    : m_(machine) {
  if (const char* dump = env("QUIVELAN_SCREEN_DUMP")) dump_file_ = dump;
  const char* file = env("QUIVELAN_SCRIPT");
  std::string text;
  if (file && *file) {
    std::string reason;
    if (!ReadScript(file, &text, &reason)) {
      error_ = "QUIVELAN_SCRIPT=" + QuotedIfNeeded(file) + ": " + reason;
      return;
    }
  }
  if (!dump_file_.empty()) {
    // Opened now, so that a place that cannot take the dump is said before the run and
    // not after it; written at the end.
    std::string reason;
    dump_fd_ = OpenOutputFile(dump_file_, 0, 0666, /*devices_too=*/true, &reason);
    if (dump_fd_ < 0) {
      error_ = "QUIVELAN_SCREEN_DUMP=" + QuotedIfNeeded(dump_file_) + ": cannot write the file: " + reason;
      return;
    }
    // Opened without waiting; written as any file is.
    ::fcntl(dump_fd_, F_SETFL, ::fcntl(dump_fd_, F_GETFL) & ~O_NONBLOCK);
  }
  if (!file || !*file) {
    // Nobody can press a key in a run without a terminal or a script: rather than wait
    // for ever, such a run ends as an empty script would.
    if (headless) {
      script_ = std::make_unique<devices::InputScript>(machine, "", "headless run");
      script_->EndRunWhenDone(pc::Seconds(5), NoTerminalAdvice(::isatty(STDIN_FILENO), ::isatty(STDOUT_FILENO)));
    }
    return;
  }
  script_ = std::make_unique<devices::InputScript>(machine, text, QuotedIfNeeded(file), std::move(verbs));
  if (headless) script_->EndRunWhenDone(pc::Seconds(5));
}

ScreenEnvironment::~ScreenEnvironment() {
  if (dump_fd_ >= 0) ::close(dump_fd_);
}

bool ScreenEnvironment::AtExit() {
  if (dump_file_.empty()) return true;
  bool written = false;
  if (dump_fd_ >= 0) {
    // A regular file loses what it held; a device or pipe just takes the dump.
    struct stat st {};
    if (::fstat(dump_fd_, &st) == 0 && S_ISREG(st.st_mode))
      written = ::ftruncate(dump_fd_, 0) == 0;
    else
      written = true;
    written = written && WriteAll(dump_fd_, pc::ScreenDump(m_.video()) + devices::DisplayDump(m_)) == pc::kDosOk;
    written = ::close(dump_fd_) == 0 && written;
    dump_fd_ = -1;
  }
  if (!written) {
    std::fprintf(stderr, "quivelan: QUIVELAN_SCREEN_DUMP=%s: cannot write the file\n",
                 QuotedIfNeeded(dump_file_).c_str());
    return false;
  }
  return true;
}

}  // namespace host
