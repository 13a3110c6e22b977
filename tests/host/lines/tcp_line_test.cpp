/*
 * Checks a UART line carried over TCP, with a loopback socket as the adapter: bytes both ways, a
 * peer that goes away, and a connection refused.
 */
#include "host/lines/tcp_line.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "host/loopback_port.h"
#include "host/real_machine.h"
#include "serial/serial.h"

namespace {

using host::TcpLine;
using testing_support::LoopbackPort;

class TcpLineTest : public testing_support::RealMachineTest {
 protected:
  void SetUp() override {
    std::string error;
    // Connecting before Accept works in one thread, because the system completes the connection
    // while it waits in the listen queue.
    line_ = TcpLine::Connect("127.0.0.1", adapter_.port(), &error);
    ASSERT_TRUE(line_) << error;
    adapter_.Accept();
    Plug(0, line_.get());
    SerialOpen(0, kBaud9600, kParityNone, kDataBits8, kStopBits1, kFlowNone);
  }
  // Runs before the members go, so the port is closed while its line still exists.
  void TearDown() override { SerialClose(0); }

  LoopbackPort adapter_{true};
  std::unique_ptr<TcpLine> line_;
};

TEST_F(TcpLineTest, BytesGoBothWays) {
  Transmit(0, "ATZ\r");
  EXPECT_EQ(adapter_.Receive(4), "ATZ\r");
  const std::string banner = "\r\rELM32x v1.5\r\r>";
  adapter_.Send(banner);
  EXPECT_EQ(ReadRing(0, banner.size()), banner);
}

TEST_F(TcpLineTest, PeerClosingLeavesASilentLine) {
  adapter_.Send("OK\r>");
  EXPECT_EQ(ReadRing(0, 4), "OK\r>");
  adapter_.ClosePeer();
  // Gives the machine time to notice the closed connection before the checks.
  ReadRing(0, 1, pc::Milliseconds(50));
  EXPECT_TRUE(line_->ended());
  EXPECT_FALSE(host_.Watching(line_.get()));
  // Writing to a closed connection neither kills the process nor reaches anyone.
  Transmit(0, "0100\r0100\r");
  EXPECT_EQ(ReadRing(0, 1, pc::Milliseconds(50)), "");
}

TEST(TcpLineConnect, RefusedConnectionSaysSo) {
  // A port on which nobody listens, so the system refuses at once.
  LoopbackPort nobody(false);
  std::string error;
  EXPECT_EQ(TcpLine::Connect("127.0.0.1", nobody.port(), &error), nullptr);
  EXPECT_EQ(error, std::strerror(ECONNREFUSED));
}

}  // namespace
