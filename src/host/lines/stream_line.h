// A COM line relayed to a byte stream of the real computer (a serial tty, a socket):
// what the PC sends is written to the stream, what the stream brings goes to the PC,
// paced by the UART at the line's speed as any device's bytes are.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "host/posix_host.h"
#include "pc/serial_device.h"

namespace host {

class StreamLine : public pc::SerialDevice, public HostInput {
 public:
  // The most bytes held for a stream that does not take them; beyond it they are lost,
  // as on a line that nobody listens to.
  static constexpr size_t kMaxQueued = 64 * 1024;
  // Bytes waiting for the UART beyond which the stream is not read: the rest waits in
  // the host's own buffers (and, on a tty, holds the sender back as its driver does).
  static constexpr size_t kMaxBacklog = 4096;

  ~StreamLine() override;
  StreamLine(const StreamLine&) = delete;
  StreamLine& operator=(const StreamLine&) = delete;

  void ReceiveFromPc(uint8_t byte, const pc::LineSettings& line) override;

  int fd() const override { return fd_; }
  // Not while the UART is behind or the stream has ended.
  bool WantsRead() const override { return !ended_ && !Backlogged(); }
  void Readable() override;
  bool WantsWrite() const override { return !ended_ && !queued_.empty(); }
  void Writable() override;

  // The stream ended (peer closed, device gone): the line is silent from then on.
  bool ended() const { return ended_; }
  // Why it ended under the program ("hung up", "Input/output error"), or "" while it
  // has not, or when the program's side closed it.
  const std::string& end_reason() const { return end_reason_; }
  size_t queued() const { return queued_.size(); }
  // Bytes came in that another program read first (a terminal program left open on the
  // device, say).
  bool answers_taken() const { return answers_taken_; }
  // How many bytes came in from the stream.
  size_t bytes_in() const { return bytes_in_; }

 protected:
  explicit StreamLine(int fd) : fd_(fd) {}
  // Hands the stream what is queued, waiting up to `timeout_ms` for it to take it.
  void Flush(int timeout_ms);
  // Unwatches and closes the stream; what a subclass must put back, it puts back first.
  void Close();
  virtual ssize_t WriteSome(const uint8_t* bytes, size_t count);
  // What an end of file on the stream means for this kind of line.
  virtual const char* EndOfFileReason() const { return "closed by the other end"; }

  int fd_;

 private:
  void End(std::string reason);
  void WriteQueued();
  bool Backlogged() const;

  std::string queued_;
  bool ended_ = false;
  std::string end_reason_;
  bool answers_taken_ = false;
  size_t bytes_in_ = 0;
};

}  // namespace host
