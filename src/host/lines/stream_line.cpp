/*
 * Relays bytes between a COM line and one file descriptor. Outgoing bytes collect in queued_ and
 * are written at once when possible, otherwise when the host finds the descriptor writable;
 * incoming ones go to the link in blocks. The descriptor must be non-blocking, because the loops
 * here rely on EAGAIN to stop. An end or error silences both directions, but the descriptor stays
 * open until Close.
 */
#include "host/lines/stream_line.h"

#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace host {

StreamLine::~StreamLine() { Close(); }

void StreamLine::Close() {
  if (watcher()) watcher()->Unwatch(this);
  if (fd_ >= 0) ::close(fd_);
  // A subclass destructor may already have closed; -1 keeps the base destructor from closing a
  // reused number.
  fd_ = -1;
  ended_ = true;
}

void StreamLine::End(std::string reason) {
  // The first reason stands, and an end after Close records none.
  if (!ended_) end_reason_ = std::move(reason);
  ended_ = true;
  queued_.clear();
  if (watcher()) watcher()->Unwatch(this);
}

ssize_t StreamLine::WriteSome(const uint8_t* bytes, size_t count) { return ::write(fd_, bytes, count); }

void StreamLine::ReceiveFromPc(uint8_t byte, const pc::LineSettings&) {
  if (ended_ || queued_.size() >= kMaxQueued) return;
  queued_.push_back(static_cast<char>(byte));
  // With bytes already waiting, the stream has refused some, so Writable carries on.
  if (queued_.size() == 1) WriteQueued();
}

void StreamLine::WriteQueued() {
  while (!queued_.empty()) {
    ssize_t n = WriteSome(reinterpret_cast<const uint8_t*>(queued_.data()), queued_.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) End(std::strerror(errno));
      return;  // the host's wait tells us when it can take more
    }
    queued_.erase(0, static_cast<size_t>(n));
  }
}

void StreamLine::Writable() { WriteQueued(); }

bool StreamLine::Backlogged() const { return link_ && link_->PendingToPc() >= kMaxBacklog; }

void StreamLine::Readable() {
  uint8_t bytes[512];
  // The backlog is checked between blocks, so it can overshoot: at 4095 pending, 512 more may
  // still arrive, making 4607.
  for (bool first = true; !ended_ && !Backlogged(); first = false) {
    ssize_t n = ::read(fd_, bytes, sizeof bytes);
    // Readable, and nothing there: another program read it first.
    if (first && n < 0 && errno == EAGAIN) answers_taken_ = true;
    if (n > 0) {
      bytes_in_ += static_cast<size_t>(n);
      if (link_)
        for (ssize_t i = 0; i < n; i++) link_->SendToPc(bytes[i]);
      // A short block means the stream is drained for now.
      if (static_cast<size_t>(n) < sizeof bytes) return;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    // End of file, or the device went away (EIO).
    End(n == 0 ? EndOfFileReason() : std::strerror(errno));
  }
}

void StreamLine::Flush(int timeout_ms) {
  timespec start{}, now{};
  ::clock_gettime(CLOCK_MONOTONIC, &start);
  WriteQueued();
  while (!queued_.empty() && !ended_) {
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    // Measured from the start, so interruptions and partial writes don't extend the wait: 120 ms
    // into 500 leaves 380.
    int left =
        timeout_ms - static_cast<int>((now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000);
    if (left <= 0) return;
    pollfd p{fd_, POLLOUT, 0};
    int ready = ::poll(&p, 1, left);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return;
    WriteQueued();
  }
}

}  // namespace host
