// QUIVELAN_TRACE and its replay, on the real program: a session recorded against the
// built-in chip runs again from its trace alone, with the same screens, log and bytes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "devices/serial_trace.h"
#include "host/loopback_port.h"
#include "host/pty_peer.h"
#include "host/run.h"
#include "host/text_file.h"
#include "host/trace_file.h"
#include "pc/api.h"
#include "serial/serial.h"
#include "support/subprocess.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteAll(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The events of a trace as text, without its header (date, wiring).
std::string Body(const std::string& trace) {
  std::string body;
  std::istringstream in(trace);
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with("#")) body += line + "\n";
  }
  return body;
}

class TempDir {
 public:
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "quivelan-trace-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data()) ? pattern : "";
  }
  ~TempDir() {
    if (!path_.empty()) fs::remove_all(path_);
  }
  fs::path operator/(const std::string& name) const { return path_ / name; }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

struct Session {
  testing_support::ProcessResult result;
  std::string log, screen, trace;
};

// The program in `dir` (where obd.log goes), headless, with `env` added.
Session RunIn(const fs::path& dir, const std::vector<std::string>& args, std::vector<std::string> env) {
  std::string command = "cd '" + dir.string() + "' && exec '" + QUIVELAN_BINARY + "'";
  for (const std::string& a : args) command += " " + a;
  env.push_back("QUIVELAN_SCREEN_DUMP=screen.txt");
  env.push_back("QUIVELAN_TRACE=session.trace");
  Session run;
  run.result = testing_support::RunProcess("/bin/sh", {"-c", command + " </dev/null"}, env);
  run.log = ReadAll(dir / "obd.log");
  run.screen = ReadAll(dir / "screen.txt");
  run.trace = ReadAll(dir / "session.trace");
  return run;
}

// Reads the codes, looks at the first, then clears them and quits, on the screen or
// the LCD.
const char kReadAndClear[] =
    "wait 3000\nkey Enter\nwait 12000\n"         // read
    "key Enter\nwait 1000\nkey Esc\nwait 500\n"  // the first code's description
    "key Esc\nwait 1000\n"                       // back to the menu
    "key Down\nkey Enter\nwait 1000\nkey Left\nkey Enter\nwait 12000\nkey Enter\nwait 1000\n"  // clear
    "key Down\nkey Enter\n";

struct ReplayCase {
  const char* car;  // in examples/; empty for the demo car
  std::vector<std::string> args;
  bool clears = false;                   // the session gets as far as clearing the codes
  std::vector<std::string> wiring = {};  // beyond the defaults
};

TEST(TraceReplay, ARecordedSessionRunsAgainWithTheSameScreensLogAndBytes) {
  const ReplayCase cases[] = {
      {"", {"/DEBUG"}, true},
      {"codes-54.toml", {"/DEBUG"}, true},
      {"timeout.toml", {"/DEBUG"}},
      {"cut-answer.toml", {"/DEBUG"}},
      {"late-answer.toml", {"/DEBUG"}},
      {"garbage.toml", {"/DEBUG"}},
      {"codes-54.toml", {"/DEBUG", "/LCD"}},
      {"", {"/DEBUG", "/COM2", "/LCD"}, false, {"QUIVELAN_COM1=lcd", "QUIVELAN_COM2=elm"}},
      {"no-interface.toml", {"/DEBUG"}},
  };
  for (const ReplayCase& c : cases) {
    SCOPED_TRACE(std::string("car ") + (*c.car ? c.car : "demo"));
    TempDir recorded, replayed;
    WriteAll(recorded / "script.txt", kReadAndClear);
    WriteAll(replayed / "script.txt", kReadAndClear);
    std::vector<std::string> env = c.wiring;
    env.push_back("QUIVELAN_SCRIPT=script.txt");
    if (*c.car) env.push_back(std::string("QUIVELAN_CAR=") + QUIVELAN_SOURCE_DIR + "/examples/" + c.car);
    Session first = RunIn(recorded.path(), c.args, env);
    ASSERT_FALSE(first.trace.empty());
    EXPECT_EQ(first.trace.find(" COM1 tx \"04\\r\"") != std::string::npos, c.clears);
    EXPECT_EQ(first.result.err, "");

    // Replayed elsewhere from a copy: nothing of the first machine is needed.
    WriteAll(replayed / "car.trace", first.trace);
    std::vector<std::string> replay_env = c.wiring;
    replay_env.push_back("QUIVELAN_SCRIPT=script.txt");
    replay_env.push_back("QUIVELAN_CAR=car.trace");
    Session again = RunIn(replayed.path(), c.args, replay_env);
    EXPECT_EQ(again.result.err, "");
    EXPECT_EQ(again.result.exit_code, first.result.exit_code);
    EXPECT_EQ(again.result.out, first.result.out);
    EXPECT_EQ(again.log, first.log);
    EXPECT_EQ(again.screen, first.screen);
    // On the virtual clock even the times of every byte on both lines are the same.
    EXPECT_EQ(Body(again.trace), Body(first.trace));
  }
}

TEST(TraceReplay, ACommandTheTraceDoesNotHoldIsAnsweredWithAQuestionMarkAndReported) {
  TempDir dir;
  // A session that only started and quit: it holds no "01 01".
  WriteAll(dir / "quit.txt", "wait-for \"Quit\"\nkey Down\nkey Down\nkey Enter\n");
  Session first = RunIn(dir.path(), {"/DEBUG"}, {"QUIVELAN_SCRIPT=quit.txt"});
  ASSERT_EQ(first.result.exit_code, 0) << first.result.err;
  fs::rename(dir / "session.trace", dir / "start.trace");
  WriteAll(dir / "read.txt",
           "wait-for \"Read Trouble Codes\"\nkey Enter\nwait 8000\nkey Enter\nkey Down\nkey Down\nkey Enter\n");
  Session again = RunIn(dir.path(), {"/DEBUG"}, {"QUIVELAN_SCRIPT=read.txt", "QUIVELAN_CAR=start.trace"});
  EXPECT_EQ(again.result.exit_code, 0);
  EXPECT_EQ(again.result.err,
            "quivelan: QUIVELAN_CAR=start.trace: the trace holds no answer to \"01 01\"; the chip answered \"?\"\n");
  EXPECT_NE(again.log.find("?"), std::string::npos) << again.log;
}

TEST(TraceRecording, AFileThatCannotBeWrittenIsRefusedBeforeTheProgramStarts) {
  TempDir dir;
  fs::create_directory(dir / "sub");
  const struct {
    std::string value, reason;
  } cases[] = {
      {(dir / "missing" / "t.trace").string(), std::strerror(ENOENT)},
      {(dir / "sub").string(), "not a file"},
      {"/dev/null", "not a file"},
      {(dir / "link.trace").string(), host::kLinkNotFollowed},
      {(dir / "fifo.trace").string(), "not a file"},
  };
  // A link planted where the trace goes, at a file of somebody's: it stays as it was.
  WriteAll(dir / "precious", "kept\n");
  fs::create_symlink(dir / "precious", dir / "link.trace");
  ASSERT_EQ(::mkfifo((dir / "fifo.trace").c_str(), 0600), 0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    testing_support::ProcessResult r = testing_support::RunProcess(QUIVELAN_BINARY, {}, {"QUIVELAN_TRACE=" + c.value});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.out, "") << "the program started";
    EXPECT_EQ(r.err, "quivelan: QUIVELAN_TRACE=" + c.value + ": " + c.reason + "\n");
  }
  // The trace being replayed, named again to record into: it is kept as it was.
  WriteAll(dir / "car.trace", std::string(devices::kTraceMagic) + "\n");
  testing_support::ProcessResult r = testing_support::RunProcess(
      "/bin/sh", {"-c", "cd '" + dir.path().string() + "' && exec '" + QUIVELAN_BINARY + "' </dev/null"},
      {"QUIVELAN_CAR=car.trace", "QUIVELAN_TRACE=./car.trace"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(ReadAll(dir / "precious"), "kept\n");
  EXPECT_EQ(r.err, "quivelan: QUIVELAN_TRACE=./car.trace: the same file as QUIVELAN_CAR\n");
  EXPECT_EQ(ReadAll(dir / "car.trace"), std::string(devices::kTraceMagic) + "\n");
}

// A program on a serial tty whose far end is a test: what both sides said is in the
// trace, with the line's settings and its opening and closing.
void SayHello() {
  SerialOpen(0, kBaud9600, kParityNone, kDataBits8, kStopBits1, kFlowNone);
  for (char c : std::string("ATZ\r")) SerialWriteChar(0, static_cast<uint8_t>(c));
  std::string got;
  for (int waited = 0; got.size() < 4 && waited < 3000; waited += 10) {
    while (SerialCharReady(0)) got += static_cast<char>(SerialReadChar(0));
    pc::Delay(10);
  }
  SerialClose(0);
}

TEST(TraceRecording, ALineOfThisComputerIsRecordedBothWays) {
  testing_support::PtyPeer pty;
  ASSERT_TRUE(pty.ok());
  testing_support::LoopbackPort adapter(true);
  const struct {
    const char* kind;
    std::string value;
    std::function<void()> chip;  // the far end: answers the ATZ
  } lines[] = {
      {"a serial tty", pty.path(),
       [&pty] {
         if (pty.Read(4, 3000) == "ATZ\r") pty.Write("OK\r>");
       }},
      {"a TCP connection", "tcp:127.0.0.1:" + std::to_string(adapter.port()),
       [&adapter] {
         adapter.Accept();
         if (adapter.Receive(4) == "ATZ\r") adapter.Send("OK\r>");
       }},
  };
  for (const auto& line : lines) {
    SCOPED_TRACE(line.kind);
    TempDir dir;
    std::string trace_file = (dir / "line.trace").string();
    std::map<std::string, std::string> vars = {
        {"QUIVELAN_COM1", line.value}, {"QUIVELAN_COM2", "none"}, {"QUIVELAN_TRACE", trace_file}};
    auto env = [&vars](const char* name) -> const char* {
      auto it = vars.find(name);
      return it == vars.end() ? nullptr : it->second.c_str();
    };
    std::thread chip(line.chip);
    int code = host::RunProgram({}, env, SayHello);
    chip.join();
    EXPECT_EQ(code, 0);

    devices::Trace trace;
    std::string error;
    ASSERT_TRUE(host::LoadTraceFile(trace_file, &trace, &error)) << error;
    EXPECT_NE(std::find(trace.header.begin(), trace.header.end(), "COM1: " + line.value), trace.header.end());
    EXPECT_NE(std::find(trace.header.begin(), trace.header.end(), "clock: real"), trace.header.end());
    std::string said, heard, events;
    for (const devices::TraceEvent& e : trace.events) {
      ASSERT_EQ(e.com, 0);
      switch (e.kind) {
        case devices::TraceKind::kFromPc: said += e.bytes; break;
        case devices::TraceKind::kToPc: heard += e.bytes; break;
        case devices::TraceKind::kOpen: events += "open "; break;
        case devices::TraceKind::kClose: events += "close "; break;
        case devices::TraceKind::kLine: events += devices::FormatLineFormat(e.line) + " "; break;
        case devices::TraceKind::kModem: events += devices::FormatModemLines(e.line.mcr) + " "; break;
        case devices::TraceKind::kBreak: events += "break "; break;
      }
    }
    EXPECT_EQ(said, "ATZ\r");
    EXPECT_EQ(heard, "OK\r>");
    EXPECT_EQ(events, "open 9600 8N1 DTR RTS OUT2 none close ");
  }
}

// A run killed in the middle leaves a trace complete up to its last byte, and that
// trace replays as far as it goes.
TEST(TraceRecording, AKilledRunsTraceReplaysUpToItsEnd) {
  TempDir dir;
  WriteAll(dir / "quick.toml", "[chip]\nreset_time = 0.05\nbus_init_time = 0.05\n");
  WriteAll(dir / "read.txt", "wait-for \"Read Trouble Codes\"\nkey Enter\nwait-for \"P0\"\nwait 60000\n");
  std::string command = "cd '" + dir.path().string() + "' && exec '" + QUIVELAN_BINARY + "' /DEBUG </dev/null";
  const pid_t parent = ::getpid();
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    testing_support::DieWithParent(parent);
    ::setenv("QUIVELAN_CLOCK", "real", 1);
    ::setenv("QUIVELAN_CAR", "quick.toml", 1);
    ::setenv("QUIVELAN_SCRIPT", "read.txt", 1);
    ::setenv("QUIVELAN_TRACE", "killed.trace", 1);
    ::unsetenv("TERM");
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  // Killed once the codes have come, while it waits with nothing written yet.
  auto codes_came = [](const std::string& trace) {
    size_t codes = trace.find(" COM1 rx \"43 ");
    return codes != std::string::npos && trace.find("\\r\\r>", codes) != std::string::npos;
  };
  std::string trace;
  for (int i = 0; i < 1000 && !codes_came(trace); i++) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    trace = ReadAll(dir / "killed.trace");
  }
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  trace = ReadAll(dir / "killed.trace");
  ASSERT_TRUE(codes_came(trace)) << trace;
  EXPECT_EQ(trace.find(" close"), std::string::npos) << "the run was not killed";

  WriteAll(dir / "again.txt", "wait-for \"Read Trouble Codes\"\nkey Enter\nwait-for \"P0\"\ndump codes.txt\n");
  Session again = RunIn(dir.path(), {"/DEBUG"}, {"QUIVELAN_SCRIPT=again.txt", "QUIVELAN_CAR=killed.trace"});
  EXPECT_EQ(again.result.err.find("no answer to \"03\""), std::string::npos) << again.result.err << trace;
  EXPECT_NE(ReadAll(dir / "codes.txt").find("P0"), std::string::npos);
}

}  // namespace
