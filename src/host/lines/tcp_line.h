// A COM line on a TCP stream, as WiFi OBD adapters offer it: the bytes go as they are,
// the line's speed and format do not exist on the network and are not followed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "host/lines/stream_line.h"

namespace host {

class TcpLine : public StreamLine {
 public:
  static constexpr int kConnectTimeoutMs = 5000;
  // How long a new connection is watched for being closed at once, as an adapter that
  // serves another client closes it.
  static constexpr int kBusyWaitMs = 200;
  static constexpr const char* kBusy =
      "the adapter is busy: it closed the connection at once (another program may be connected to it)";

  // Connects to `host`:`port`; null, and the reason, on failure. A stop signal during
  // the attempt ends it (the reason says so).
  static std::unique_ptr<TcpLine> Connect(const std::string& host, uint16_t port, std::string* error);

 protected:
  ssize_t WriteSome(const uint8_t* bytes, size_t count) override;
  const char* EndOfFileReason() const override { return "the adapter closed the connection"; }

 private:
  explicit TcpLine(int fd) : StreamLine(fd) {}
};

}  // namespace host
