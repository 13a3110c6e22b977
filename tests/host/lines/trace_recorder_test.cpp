// What the recorder makes of a UART's traffic: one burst a line, the settings the
// program ends up with rather than each step of programming them, and nothing that
// never reached the line.
#include "host/lines/trace_recorder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/app.h"
#include "devices/serial_trace.h"
#include "host/trace_file.h"
#include "pc/api.h"
#include "support/machine_fixture.h"

namespace {

using namespace pc::uart;

class TraceRecorderTest : public testing_support::MachineTest {
 protected:
  TraceRecorderTest() : recorder_([this](std::string_view t) { text_ += t; }) {
    machine_.uart(0).Plug(&peer_);
    recorder_.Header({"test"});
    recorder_.Watch(machine_.uart(0), 0);
  }
  void Out(uint16_t reg, uint8_t v) { pc::PortOut(kCom1Base + reg, v); }
  void Write(const std::string& bytes) {
    for (char c : bytes) {
      while (!(pc::PortIn(kCom1Base + kLsr) & pc::Lsr::ThrEmpty)) {
      }
      Out(kThr, static_cast<uint8_t>(c));
    }
  }
  void Run(int ms) { machine_.RunUntil(machine_.Now() + pc::Milliseconds(ms)); }

  // Each event as "kind words", from the text read back as a replay reads it.
  std::vector<std::string> Events() {
    devices::Trace trace;
    std::string error;
    EXPECT_TRUE(devices::ParseTrace(text_, "t", &trace, &error)) << error << "\n" << text_;
    std::vector<std::string> events;
    for (const devices::TraceEvent& e : trace.events) {
      switch (e.kind) {
        case devices::TraceKind::kOpen: events.push_back("open"); break;
        case devices::TraceKind::kClose: events.push_back("close"); break;
        case devices::TraceKind::kFromPc: events.push_back("tx " + e.bytes); break;
        case devices::TraceKind::kToPc: events.push_back("rx " + e.bytes); break;
        case devices::TraceKind::kLine: events.push_back("line " + devices::FormatLineFormat(e.line)); break;
        case devices::TraceKind::kModem: events.push_back("modem " + devices::FormatModemLines(e.line.mcr)); break;
        case devices::TraceKind::kBreak: events.push_back(e.line.lcr ? "break on" : "break off"); break;
      }
    }
    return events;
  }

  testing_support::RecordingPeer peer_;
  std::string text_;
  host::TraceRecorder recorder_;
};

TEST_F(TraceRecorderTest, OneLineABurstAndTheLineAsTheProgramLeftIt) {
  // 2400, then 9600: what the divisor is while the latch is open never shows.
  Out(kLcr, pc::Lcr::Dlab);
  Out(kDll, 48);
  Out(kDlm, 0);
  Out(kLcr, pc::Lcr::Data8);
  Out(kLcr, pc::Lcr::Dlab);
  Out(kDll, 12);
  Out(kLcr, pc::Lcr::Data8);
  Out(kMcr, pc::Mcr::Dtr | pc::Mcr::Rts | pc::Mcr::Out2);
  Write("AB");
  Run(10);
  Write("C");
  Run(10);
  peer_.Send("xyz");
  Run(1);  // still arriving: what comes now waits behind it, in the same burst
  peer_.Send("w");
  Run(100);
  peer_.Send("v");
  Run(10);
  Out(kLcr, pc::Lcr::Data8 | pc::Lcr::Break);
  Out(kLcr, pc::Lcr::Data8);
  // In loopback the transmitter never reaches the line.
  Out(kMcr, pc::Mcr::Dtr | pc::Mcr::Rts | pc::Mcr::Out2 | pc::Mcr::Loop);
  Write("L");
  Run(10);
  machine_.uart(0).Plug(nullptr);
  recorder_.Finish();
  EXPECT_EQ(peer_.received, "ABC");
  std::vector<std::string> expected = {
      "open", "line 2400 8N1", "line 9600 8N1", "modem DTR RTS OUT2",      "tx AB", "tx C", "rx xyzw",
      "rx v", "break on",      "break off",     "modem DTR RTS OUT2 LOOP", "close"};
  EXPECT_EQ(Events(), expected) << text_;
  EXPECT_TRUE(text_.starts_with(std::string(devices::kTraceMagic) + "\n# test\n")) << text_;
}

TEST_F(TraceRecorderTest, NothingIsRecordedOnceFinished) {
  recorder_.Finish();
  size_t before = text_.size();
  Out(kMcr, pc::Mcr::Dtr);
  Write("A");
  Run(10);
  EXPECT_EQ(text_.size(), before);
  EXPECT_EQ(machine_.uart(0).tap(), nullptr);
}

TEST(TraceHeader, SaysTheVersionDateClockAndWiring) {
  host::Wiring wiring;
  std::string error;
  auto env = [](const char* name) -> const char* {
    std::string n = name;
    if (n == "QUIVELAN_COM1") return "/dev/ttyUSB0@auto";
    if (n == "QUIVELAN_COM2") return "lcd";
    if (n == "QUIVELAN_CLOCK") return "real";
    return nullptr;
  };
  ASSERT_TRUE(host::ReadWiring(env, false, &wiring, &error)) << error;
  std::vector<std::string> expected = {
      "version: " + std::string(kVersionLine),
      "date: 2026-12-24 02:30:00 UTC",
      "clock: real",
      "options: /DEBUG /LCDBAUD=9600",
      "COM1: /dev/ttyUSB0@auto",
      "COM2: lcd",
      "found: QUIVELAN_COM1=/dev/ttyUSB0@auto: the adapter answers at 38400 baud",
      "times in microseconds since the start; tx: from the PC, rx: to the PC",
  };
  EXPECT_EQ(host::TraceHeader(wiring, {"/DEBUG", "/LCDBAUD=9600"},
                              {"QUIVELAN_COM1=/dev/ttyUSB0@auto: the adapter answers at 38400 baud"}, 1798079400),
            expected);
  wiring.com[0] = wiring.com[1];
  ASSERT_TRUE(host::ParseLine("elm", &wiring.com[0], &error));
  wiring.car = "examples/timeout.toml";
  wiring.clock = host::PosixHost::Clock::kVirtual;
  std::vector<std::string> header = host::TraceHeader(wiring, {}, {}, 0);
  EXPECT_EQ(header[1], "date: 1970-01-01 00:00:00 UTC");
  EXPECT_EQ(header[2], "clock: virtual");
  EXPECT_EQ(header[3], "options:");
  EXPECT_EQ(header[4], "COM1: elm (QUIVELAN_CAR=examples/timeout.toml)");
  // Whatever a value holds, the header stays a header.
  wiring.car = "car\n1 COM1 open";
  header = host::TraceHeader(wiring, {"/a\nb"}, {"found\nthis"}, 0);
  EXPECT_EQ(header[3], "options: '/a\\x0Ab'");
  EXPECT_EQ(header[4], "COM1: elm (QUIVELAN_CAR='car\\x0A1 COM1 open')");
  EXPECT_EQ(header[6], "found: found\\x0Athis");
}

}  // namespace

namespace {

// A disk that takes no more (here a file size limit): the trace says why it stops, and
// writes nothing after the failure, which would leave a hole in the middle.
TEST(TraceFile, AFailedWriteStopsTheTraceAndSaysWhy) {
  std::string path = ::testing::TempDir() + "trace_file_full_" + std::to_string(::getpid());
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{100, 100};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::string error;
    auto file = host::TraceFile::Create(path, &error);
    if (!file) ::_exit(10);
    file->Write(std::string(60, 'a') + "\n");
    if (!file->error().empty()) ::_exit(11);
    file->Write(std::string(60, 'b') + "\n");
    if (file->error() != std::strerror(EFBIG)) ::_exit(12);
    file->Write("c\n");
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  std::ifstream in(path);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.find('c'), std::string::npos);
  EXPECT_EQ(text.substr(0, 61), std::string(60, 'a') + "\n");
  std::remove(path.c_str());
}

// What a killed run leaves: on the real clock every whole line is in the file at once;
// headless, whole lines wait until some kilobytes of them are held or the run ends.
TEST(TraceFile, WholeLinesGoOutAtOnceOrInPieces) {
  std::string path = ::testing::TempDir() + "trace_file_lines_" + std::to_string(::getpid());
  auto on_disk = [&path] {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  std::string error;
  {
    auto file = host::TraceFile::Create(path, &error);
    ASSERT_TRUE(file) << error;
    file->Write("1 COM1 tx \"A");
    EXPECT_EQ(on_disk(), "");
    file->Write("T\"\n2 COM1 rx \"");
    EXPECT_EQ(on_disk(), "1 COM1 tx \"AT\"\n2 COM1 rx \"") << "no more than the line ending is held";
  }
  {
    auto file = host::TraceFile::Create(path, &error);
    ASSERT_TRUE(file) << error;
    file->HoldWholeLines(true);
    const std::string line = "123.456 COM2 tx \"\\xFE\\x58\"\n";
    std::string written;
    while (written.size() + line.size() < 4096) {
      file->Write(line);
      written += line;
    }
    EXPECT_EQ(on_disk(), "");
    file->Write(line);
    written += line;
    EXPECT_EQ(on_disk(), written) << "a piece once a few kilobytes are held";
    file->Write(line);
    file->Flush();
    EXPECT_EQ(on_disk(), written + line);
  }
  std::remove(path.c_str());
}

}  // namespace
