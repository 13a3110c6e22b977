/*
 * Checks a serial line's wiring from its environment text up to the running program. The tests
 * climb in layers: one value given to the parser, a whole set of variables with the clock they
 * lead to, lines plugged into a machine inside the test process, and the built binary run as a
 * child and judged by its exit code, its output and the state of the device. Pseudo-terminals and
 * a loopback TCP port play the adapters, so no hardware is needed. The parser test checks the
 * reason for each malformed value, and a later test feeds the same table to the binary, where each
 * must end in exit code 2 and a single line on standard error.
 */
#include "host/wiring.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <map>
#include <string>

#include "host/lines/serial_lines.h"
#include "host/lines/tty_line.h"
#include "host/loopback_port.h"
#include "host/pty_peer.h"
#include "support/subprocess.h"

namespace {

using host::LineKind;
using host::LineWiring;
using host::PosixHost;

// One accepted value and what each field must hold afterwards. Fields that the kind of line
// doesn't use are expected empty or zero, so text that lands in the wrong field fails the test.
struct GoodLine {
  std::string value;
  LineKind kind;
  std::string builtin, path;
  // 0 where the value names no speed.
  uint32_t baud;
  std::string host;
  uint16_t port;
};

TEST(ParseLine, AcceptsEveryKindOfLine) {
  // The by-id row shows where a speed begins: the text after its @ still holds a slash, so the @
  // belongs to the path and baud stays 0, while "./pty@9600" splits into "./pty" and 9600. The
  // IPv6 row loses its brackets, "[::1]" giving the host "::1".
  const GoodLine cases[] = {
      {"none", LineKind::kNone, "", "", 0, "", 0},
      {"elm", LineKind::kBuiltin, "elm", "", 0, "", 0},
      {"lcd", LineKind::kBuiltin, "lcd", "", 0, "", 0},
      {"lcd@9600", LineKind::kBuiltin, "lcd", "", 9600, "", 0},
      {"lcd@1200", LineKind::kBuiltin, "lcd", "", 1200, "", 0},
      {"/dev/ttyUSB0", LineKind::kDevice, "", "/dev/ttyUSB0", 0, "", 0},
      {"/dev/rfcomm0@38400", LineKind::kDevice, "", "/dev/rfcomm0", 38400, "", 0},
      {"/dev/ttyS1@115200", LineKind::kDevice, "", "/dev/ttyS1", 115200, "", 0},
      {"./pty@9600", LineKind::kDevice, "", "./pty", 9600, "", 0},
      {"/dev/serial/by-id/usb-x@y/ttyUSB0", LineKind::kDevice, "", "/dev/serial/by-id/usb-x@y/ttyUSB0", 0, "", 0},
      {"tcp:192.168.0.10:35000", LineKind::kTcp, "", "", 0, "192.168.0.10", 35000},
      {"tcp:obd.local:1", LineKind::kTcp, "", "", 0, "obd.local", 1},
      {"tcp:[::1]:65535", LineKind::kTcp, "", "", 0, "::1", 65535},
  };
  for (const GoodLine& c : cases) {
    SCOPED_TRACE(c.value);
    LineWiring line;
    std::string reason;
    ASSERT_TRUE(host::ParseLine(c.value, &line, &reason)) << reason;
    EXPECT_EQ(line.kind, c.kind);
    // The value is kept whole, with its speed: "lcd@9600" stays so here while builtin is just
    // "lcd".
    EXPECT_EQ(line.value, c.value);
    EXPECT_EQ(line.builtin, c.builtin);
    EXPECT_EQ(line.path, c.path);
    EXPECT_EQ(line.baud, c.baud);
    EXPECT_EQ(line.host, c.host);
    EXPECT_EQ(line.port, c.port);
  }
}

TEST(ParseLine, AutoFindsTheSpeedOrTheDeviceToo) {
  struct Case {
    std::string value;
    // When ok is false the remaining columns are placeholders that the loop doesn't read.
    bool ok, find_speed, find_device;
    std::string path;
  } cases[] = {
      {"/dev/ttyUSB0@auto", true, true, false, "/dev/ttyUSB0"},
      {"/dev/serial/by-id/usb-x@y-port0@auto", true, true, false, "/dev/serial/by-id/usb-x@y-port0"},
      {"auto", true, true, true, ""},
      {"/dev/ttyUSB0@38400", true, false, false, "/dev/ttyUSB0"},
      {"/dev/ttyUSB0@AUTO", false, false, false, ""},
      {"auto@38400", false, false, false, ""},
      {"@auto", false, false, false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    LineWiring line;
    std::string reason;
    ASSERT_EQ(host::ParseLine(c.value, &line, &reason), c.ok) << reason;
    if (!c.ok) continue;
    EXPECT_EQ(line.kind, LineKind::kDevice);
    EXPECT_EQ(line.find_speed, c.find_speed);
    EXPECT_EQ(line.find_device, c.find_device);
    EXPECT_EQ(line.path, c.path);
    // The one accepted row without a search asks for 38400, and a searched speed is left at 0.
    // Adding to 0u makes the expected number unsigned, like baud.
    EXPECT_EQ(line.baud, 0u + (c.find_speed ? 0 : 38400));
    // Holds for a bare "auto" as well, although no path is known yet.
    EXPECT_TRUE(line.on_host());
  }
}

struct BadLine {
  std::string value;
  std::string says;  // a part of the reason
};

// The binary test reuses these rows and expects each value echoed exactly as written, so a new row
// must be short printable text. One with control characters would come back quoted and escaped,
// and fail there.
const BadLine kBadLines[] = {
    {"ttyUSB0", "expected none, elm, lcd"},
    {"ELM", "expected none, elm, lcd"},
    {"tcp", "expected none, elm, lcd"},
    {"@9600", "expected none, elm, lcd"},
    {"tcp:", "expected tcp:HOST:PORT"},
    {"tcp:192.168.0.10", "expected tcp:HOST:PORT"},
    {"tcp::35000", "expected tcp:HOST:PORT"},
    {"tcp:host:0", "from 1 to 65535"},
    {"tcp:host:65536", "from 1 to 65535"},
    {"tcp:host:35000x", "from 1 to 65535"},
    {"tcp:host:-1", "from 1 to 65535"},
    {"tcp:host:", "from 1 to 65535"},
    {"/dev/ttyUSB0@", "'' is not a serial line speed"},
    {"lcd@", "'' is not a serial line speed"},
    {"lcd@fast", "'fast' is not a serial line speed"},
    {"lcd@12345", "'12345' is not a serial line speed"},
    {"/dev/ttyUSB0@12345", "'12345' is not a serial line speed"},
    {"/dev/ttyUSB0@0", "'0' is not a serial line speed"},
    {"/dev/ttyUSB0@-9600", "'-9600' is not a serial line speed"},
    {"/dev/ttyUSB0@fast", "'fast' is not a serial line speed"},
    {"/dev/ttyUSB0@99999999999", "'99999999999' is not a serial line speed"},
};

TEST(ParseLine, RefusesMalformedValuesSayingWhy) {
  for (const BadLine& c : kBadLines) {
    SCOPED_TRACE(c.value);
    LineWiring line;
    std::string reason;
    EXPECT_FALSE(host::ParseLine(c.value, &line, &reason));
    EXPECT_NE(reason.find(c.says), std::string::npos) << reason;
  }
}

// The closure holds its own copy of the map, so a temporary may be passed in, and the pointers it
// returns last as long as that copy does. An absent variable gives null, while one set to nothing
// gives an empty string, so the two cases stay distinct.
host::Environment Env(const std::map<std::string, std::string>& vars) {
  return [vars](const char* name) -> const char* {
    auto it = vars.find(name);
    return it == vars.end() ? nullptr : it->second.c_str();
  };
}

struct ClockCase {
  std::map<std::string, std::string> env;
  bool on_terminal;
  PosixHost::Clock clock;
};

TEST(ReadWiring, ClockIsRealOnATerminalOrWithAHostDevice) {
  using C = PosixHost::Clock;
  // An explicit QUIVELAN_CLOCK wins over the terminal, as the virtual row on a terminal shows. An
  // empty one counts as unset: on a terminal the clock is still real. Two lines wired to none
  // leave the clock virtual, since it takes a device, not just a variable, to make it real.
  const ClockCase cases[] = {
      {{}, false, C::kVirtual},
      {{}, true, C::kReal},
      {{{"QUIVELAN_COM1", "tcp:localhost:35000"}}, false, C::kReal},
      {{{"QUIVELAN_COM2", "/dev/ttyUSB1"}}, false, C::kReal},
      {{{"QUIVELAN_COM1", "none"}, {"QUIVELAN_COM2", "none"}}, false, C::kVirtual},
      {{{"QUIVELAN_CLOCK", "real"}}, false, C::kReal},
      {{{"QUIVELAN_CLOCK", "virtual"}}, true, C::kVirtual},
      {{{"QUIVELAN_CLOCK", ""}}, true, C::kReal},
  };
  for (const ClockCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "on terminal " << c.on_terminal << ", " << c.env.size() << " variables");
    host::Wiring w;
    std::string error;
    ASSERT_TRUE(host::ReadWiring(Env(c.env), c.on_terminal, &w, &error)) << error;
    EXPECT_EQ(w.clock, c.clock);
  }
}

struct WiringErrorCase {
  std::map<std::string, std::string> env;
  std::string error;
};

TEST(ReadWiring, RefusesWhatCannotWork) {
  testing_support::PtyPeer pty;
  ASSERT_TRUE(pty.ok());
  // The process id keeps test runs at the same time apart. A link left by an earlier process with
  // the same id is removed first, because symlink fails when the name exists.
  std::string link = ::testing::TempDir() + "quivelan-link-" + std::to_string(::getpid());
  ::unlink(link.c_str());
  // A second name for the same pty, so that a comparison of the two values as text would miss the
  // clash.
  ASSERT_EQ(::symlink(pty.path().c_str(), link.c_str()), 0);
  // One device may not serve both ports, whether it is named with another speed, through a link,
  // by the same TCP address or as "auto" twice. The last row is a clash between variables: a TCP
  // line needs the real clock, so asking for the virtual one is refused.
  const WiringErrorCase cases[] = {
      {{{"QUIVELAN_COM2", "/dev/ttyUSB0@1"}}, "QUIVELAN_COM2=/dev/ttyUSB0@1: '1' is not a serial line speed"},
      {{{"QUIVELAN_COM1", pty.path()}, {"QUIVELAN_COM2", pty.path() + "@9600"}},
       "QUIVELAN_COM2=" + pty.path() + "@9600: the same device as QUIVELAN_COM1"},
      {{{"QUIVELAN_COM1", pty.path()}, {"QUIVELAN_COM2", link}},
       "QUIVELAN_COM2=" + link + ": the same device as QUIVELAN_COM1"},
      {{{"QUIVELAN_COM1", "tcp:10.0.0.1:35000"}, {"QUIVELAN_COM2", "tcp:10.0.0.1:35000"}},
       "QUIVELAN_COM2=tcp:10.0.0.1:35000: the same device as QUIVELAN_COM1"},
      {{{"QUIVELAN_COM1", "auto"}, {"QUIVELAN_COM2", "auto"}}, "QUIVELAN_COM2=auto: the same device as QUIVELAN_COM1"},
      {{{"QUIVELAN_CLOCK", "fast"}}, "QUIVELAN_CLOCK=fast: expected virtual or real"},
      {{{"QUIVELAN_CLOCK", "virtual"}, {"QUIVELAN_COM2", "tcp:10.0.0.1:35000"}},
       "QUIVELAN_CLOCK=virtual: QUIVELAN_COM2 is a device of this computer, which needs the real clock"},
  };
  for (const WiringErrorCase& c : cases) {
    SCOPED_TRACE(c.error);
    host::Wiring w;
    std::string error;
    // These checks don't stop the test, so the loop runs to its end and the link is removed even
    // after a failure.
    EXPECT_FALSE(host::ReadWiring(Env(c.env), false, &w, &error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
  ::unlink(link.c_str());
}

// This process's name, as another sees it in /proc.
std::string OwnName() {
  // Read from the kernel and not from the program's arguments, because Linux cuts this name to 15
  // characters and the expected message must show the same short form.
  std::ifstream comm("/proc/self/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

// The real program, refusing its wiring before it starts.
testing_support::ProcessResult RunQuivelan(const std::vector<std::string>& env) {
  return testing_support::RunProcess(QUIVELAN_BINARY, {}, env);
}

struct RefusalCase {
  // An empty reason means that only the prefix, the single line and the exit code are checked.
  std::string variable, value, reason;
};

TEST(QuivelanBinary, BadWiringIsOneLineOnStandardErrorAndExitCodeTwo) {
  // Gives a port number on which a connection is refused, for the ECONNREFUSED row.
  testing_support::LoopbackPort nobody(false);
  testing_support::PtyPeer taken;
  ASSERT_TRUE(taken.ok());
  std::string error;
  // Held open until the test ends, so the program finds the pty in use and has to name this very
  // process as its holder.
  auto holder = host::TtyLine::Open(taken.path(), 0, &error);
  ASSERT_TRUE(holder) << error;
  std::vector<RefusalCase> cases = {
      {"QUIVELAN_COM1", "/dev/ttyUSB9-missing", std::strerror(ENOENT)},
      {"QUIVELAN_COM2", "/nonexistent/dir/tty@38400", std::strerror(ENOENT)},
      {"QUIVELAN_COM1", "tcp:127.0.0.1:" + std::to_string(nobody.port()), std::strerror(ECONNREFUSED)},
      {"QUIVELAN_COM1", "/dev/null", "not a serial device"},
      {"QUIVELAN_COM1", taken.path(), "in use by " + OwnName() + " (pid " + std::to_string(::getpid()) + ")"},
  };
  // Their reasons are left empty here, as the parser test has already compared them.
  for (const BadLine& bad : kBadLines) cases.push_back({"QUIVELAN_COM1", bad.value, ""});
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.variable + "=" + c.value);
    testing_support::ProcessResult r = RunQuivelan({c.variable + "=" + c.value});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.out, "") << "the program started";
    std::string prefix = "quivelan: " + c.variable + "=" + c.value + ": ";
    ASSERT_TRUE(r.err.starts_with(prefix)) << r.err;
    // The first line break must be the last character. The assertion before this also ensures that
    // the text isn't empty: on empty text both sides would wrap to the same huge number and the
    // check would pass.
    EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << "one line: " << r.err;
    // A missing device goes on to name those this computer has.
    if (!c.reason.empty()) {
      EXPECT_TRUE(r.err.starts_with(prefix + c.reason)) << r.err;
      if (c.reason != std::strerror(ENOENT)) {
        EXPECT_EQ(r.err, prefix + c.reason + "\n");
      }
    }
  }
}

// A value echoed in an error can neither act on the terminal nor bury the reason.
TEST(QuivelanBinary, ValuesInErrorsAreQuoted) {
  // ESC ]0; up to BEL is the sequence that sets a terminal's window title. In the message each
  // control byte must appear as \x and two hex digits, with the whole value in single quotes.
  const std::string title = "\x1b]0;X\a", shown = "'\\x1B]0;X\\x07'";
  // Of these 100000 characters the message may show only the first 200, followed by dots outside
  // the closing quote.
  const std::string very_long(100000, 'x');
  // The video row expects a small x where the value has a capital one, though the hex digits of
  // its escapes stay capital: the value is lowercased, its escapes are not.
  struct Case {
    std::string variable, value, err;
  } cases[] = {
      {"QUIVELAN_COM1", title, "QUIVELAN_COM1=" + shown + ": expected none, elm, lcd, a device path or tcp:HOST:PORT"},
      {"QUIVELAN_COM2", "/dev/" + title, "QUIVELAN_COM2='/dev/\\x1B]0;X\\x07': No such file or directory"},
      {"QUIVELAN_COM1", "/dev/x@\x1b",
       "QUIVELAN_COM1='/dev/x@\\x1B': '\\x1B' is not a serial line speed (such as 9600, "
       "38400 or 115200)"},
      {"QUIVELAN_VIDEO", title, "QUIVELAN_VIDEO='\\x1B]0;x\\x07': the adapter is vga, ega, cga or mda"},
      {"QUIVELAN_JOYSTICK", title, "QUIVELAN_JOYSTICK=" + shown + ": not none, sim or a device path"},
      {"QUIVELAN_SCRIPT", "/nonexistent/" + title,
       "QUIVELAN_SCRIPT='/nonexistent/\\x1B]0;X\\x07': cannot read the file"},
      {"QUIVELAN_CLOCK", very_long, "QUIVELAN_CLOCK='" + std::string(200, 'x') + "'...: expected virtual or real"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variable);
    testing_support::ProcessResult r = RunQuivelan({c.variable + "=" + c.value});
    EXPECT_EQ(r.exit_code, 2);
    // A missing device goes on to name those this computer has.
    if (c.err.ends_with(std::strerror(ENOENT))) {
      EXPECT_TRUE(r.err.starts_with("quivelan: " + c.err + "; this computer has ")) << r.err;
    } else {
      EXPECT_EQ(r.err, "quivelan: " + c.err + "\n");
    }
  }
}

// A signal while the program waits for the chip on a real line: a stop signal ends it
// through its exit procedures with 128 + the signal; a crash puts the device back from
// its handler and dies of the signal; a broken pipe changes nothing.
TEST(QuivelanBinary, EverySignalThatWouldEndItPutsTheDeviceBack) {
  struct Case {
    int signal;
    // True where the parent must see the process die of the signal itself, not exit with a code.
    bool crash;
  } cases[] = {{SIGQUIT, false},  {SIGUSR1, false}, {SIGUSR2, false}, {SIGALRM, false}, {SIGVTALRM, false},
               {SIGRTMIN, false}, {SIGSEGV, true},  {SIGBUS, true},   {SIGABRT, true},  {SIGPIPE, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(strsignal(c.signal));
    testing_support::PtyPeer pty;
    ASSERT_TRUE(pty.ok());
    // Taken before the program touches the line, as the state it has to put back.
    const termios before = pty.Settings();
    std::string line = "QUIVELAN_COM1=" + pty.path() + "@38400";
    // The child gets these two variables and nothing else, so a QUIVELAN_ setting in the tester's
    // own environment can't change the outcome.
    char* envp[] = {line.data(), const_cast<char*>("QUIVELAN_COM2=none"), nullptr};
    char* argv[] = {const_cast<char*>(QUIVELAN_BINARY), nullptr};
    // Taken before the fork, because in the child getpid would give the child's own id.
    const pid_t parent = ::getpid();
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      testing_support::DieWithParent(parent);  // a test that times out leaves no program behind
      int null = ::open("/dev/null", O_RDWR);
      // Standard input, output and error all go to /dev/null, so the program neither reads from
      // nor prints on the terminal that runs the tests.
      for (int fd = 0; fd < 3; fd++) ::dup2(null, fd);
      ::execve(QUIVELAN_BINARY, argv, envp);
      ::_exit(127);
    }
    ASSERT_EQ(pty.Read(4, 3000), "ATZ\r");  // the line is the program's now
    ::kill(pid, c.signal);
    // The program gets 100 ms in which a broken pipe could end it. If it did, the status would
    // show a death by SIGPIPE, and not the exit with SIGTERM's code that is expected below.
    if (c.signal == SIGPIPE) {
      ::usleep(100000);
      ::kill(pid, SIGTERM);  // still there to be stopped
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    if (c.crash) {
      ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);
      EXPECT_EQ(WTERMSIG(status), c.signal);
    } else {
      ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
      // For example, SIGQUIT is 3 and gives 131. The SIGPIPE row expects 143, from the SIGTERM
      // (15) that followed.
      EXPECT_EQ(WEXITSTATUS(status), 128 + (c.signal == SIGPIPE ? SIGTERM : c.signal));
    }
    // Read only after waitpid has returned, when the program can no longer change the settings.
    const termios after = pty.Settings();
    testing_support::ExpectSameModes(before, after);
    EXPECT_EQ(cfgetospeed(&after), cfgetospeed(&before));
    // Nobody holds it: it can be opened again.
    int again = ::open(pty.path().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    EXPECT_GE(again, 0) << std::strerror(errno);
    if (again >= 0) ::close(again);
  }
}

// COM1 wired to `com1` and plugged into a machine of its own, on the real clock.
struct PluggedCom1 {
  explicit PluggedCom1(const std::string& com1) {
    host::Wiring wiring;
    // Plug runs only if the value parsed, so error holds the reason of whichever step failed. Only
    // com[0] is filled in, and COM2 stays as a new Wiring has it.
    ok = host::ParseLine(com1, &wiring.com[0], &error) && lines.Plug(wiring, posix, machine, &error);
  }
  // The order of these members matters. The machine is built with a pointer to posix, so posix
  // comes first, and lines comes after both so that it is destroyed while the machine and the
  // clock it was plugged into still exist.
  host::PosixHost posix{host::PosixHost::Clock::kReal};
  pc::Machine machine{&posix};
  host::SerialLines lines;
  std::string error;
  bool ok = false;
};

// A device of this computer that goes away under the program (a pty whose far side
// closes, an adapter that closes the connection) is named with why; one that stays, or
// a built-in one, is not.
TEST(SerialLines, ADeviceThatGoesAwayIsNamed) {
  // Both far ends outlive the loop and are closed along the way, so each can serve only one row
  // that needs it alive.
  testing_support::PtyPeer pty;
  testing_support::LoopbackPort adapter(true);
  ASSERT_TRUE(pty.ok());
  struct Case {
    std::string com1;
    std::string lost;  // what follows the variable, "" when nothing is lost
  } cases[] = {
      {pty.path() + "@38400", ": the adapter went away during the run (the device hung up)"},
      {"tcp:127.0.0.1:" + std::to_string(adapter.port()),
       ": the adapter went away during the run (the adapter closed the connection)"},
      {"elm", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.com1);
    PluggedCom1 plugged(c.com1);
    ASSERT_TRUE(plugged.ok) << plugged.error;
    host::SerialLines& lines = plugged.lines;
    EXPECT_EQ(lines.Lost(), std::vector<std::string>{});
    // The far side goes away only after Lost() was seen to be empty, so what is reported later
    // comes from this step. The elm row takes the pty branch too, though its line has nothing to
    // do with the pty.
    if (c.com1.starts_with("tcp:")) {
      adapter.Accept();
      adapter.ClosePeer();
    } else {
      pty.CloseMaster();
    }
    // The loss may take a moment to show, so this polls up to 100 times, 10 ms apart, about a
    // second at most, and stops at the first report. The elm row expects none and skips the wait.
    for (int i = 0; i < 100 && lines.Lost().empty() && !c.lost.empty(); i++)
      plugged.posix.WaitUntil(plugged.posix.Now() + pc::Milliseconds(10));
    std::vector<std::string> expected;
    if (!c.lost.empty()) expected.push_back("QUIVELAN_COM1=" + c.com1 + c.lost);
    EXPECT_EQ(lines.Lost(), expected);
  }
}

// Where no chip answered on a device of this computer, one line says what to try: the
// line speed where it was not searched, the cable and the ignition, the other devices.
TEST(SerialLines, AdviceWhenNoChipAnswered) {
  testing_support::PtyPeer pty;
  testing_support::LoopbackPort adapter(true);
  ASSERT_TRUE(pty.ok());
  const std::string tcp = "tcp:127.0.0.1:" + std::to_string(adapter.port());
  struct Case {
    std::string com1, advice;
  } cases[] = {
      {pty.path(), "QUIVELAN_COM1=" + pty.path() + ": no ELM32x answered: try QUIVELAN_COM1=" + pty.path() +
                       "@auto for its line speed, check the cable and that the ignition is on, or " +
                       "QUIVELAN_COM1=auto to look on every serial device"},
      {tcp, "QUIVELAN_COM1=" + tcp + ": no ELM32x answered: check that this computer is on the adapter's network " +
                "and the address and port (35000 for most), and that the ignition is on"},
      {"elm", ""},
      {"none", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.com1);
    PluggedCom1 plugged(c.com1);
    ASSERT_TRUE(plugged.ok) << plugged.error;
    host::SerialLines& lines = plugged.lines;
    // Ports count from zero: 0 is COM1 and 1 is COM2.
    EXPECT_EQ(lines.NotDetectedAdvice(0), c.advice);
    EXPECT_EQ(lines.NotDetectedAdvice(1), "") << "COM2 is not wired to a device";
  }
}

TEST(QuivelanBinary, GoodWiringStartsTheProgramAndPutsTheDeviceBack) {
  // Something that is no chip answers on the peer's side: the program looks for the
  // chip and gives up, and a line after its own says what to try.
  testing_support::AnsweringPeer device("?\r\r>");
  testing_support::PtyPeer& pty = device.pty();
  ASSERT_TRUE(pty.ok());
  termios before = pty.Settings();
  testing_support::ProcessResult r = RunQuivelan({"QUIVELAN_COM1=" + pty.path() + "@38400", "QUIVELAN_COM2=none"});
  // 1 for a chip that wasn't found, as against 2 for wiring refused before the start.
  EXPECT_EQ(r.exit_code, 1) << r.err;
  // The advice puts "@auto" in place of the given speed: from the pty's path with "@38400" it
  // suggests the path with "@auto", not both suffixes.
  EXPECT_EQ(r.err, "quivelan: QUIVELAN_COM1=" + pty.path() + "@38400: no ELM32x answered: try QUIVELAN_COM1=" +
                       pty.path() + "@auto for its line speed, check the cable and that the ignition is on, or " +
                       "QUIVELAN_COM1=auto to look on every serial device\n");
  EXPECT_NE(r.out.find("  Warning: Elm32x device not detected!"), std::string::npos) << r.out;
  // The whole of what the program sent: a single ATZ, with no second try and no further command
  // after the wrong answer.
  EXPECT_EQ(device.heard(), "ATZ\r");
  termios after = pty.Settings();
  testing_support::ExpectSameModes(before, after);
}

}  // namespace

namespace {

TEST(QuivelanBinary, ABadCarIsRefusedWithItsFileLineAndReason) {
  // An array and not a pointer to a literal, because mkdtemp writes the final name over the X's.
  char dir[] = "/tmp/quivelan-car-XXXXXX";
  ASSERT_NE(::mkdtemp(dir), nullptr);
  std::string bad = std::string(dir) + "/car.toml";
  FILE* f = std::fopen(bad.c_str(), "w");
  ASSERT_NE(f, nullptr);
  // The unknown kind stands on the fifth line, counting the blank one, which is where the ":5:" in
  // the expected message comes from.
  std::fputs("[car]\nignition = true\n\n[[fault]]\nkind = \"bogus\"\n", f);
  std::fclose(f);
  // Neither a FIFO nor a huge file is read: each is refused at once.
  const std::string fifo = std::string(dir) + "/fifo.toml", huge = std::string(dir) + "/huge.toml";
  // Opening a FIFO to read normally blocks until a writer comes, and none ever does here, so a
  // program that tried would hang.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  int fd = ::open(huge.c_str(), O_CREAT | O_WRONLY, 0600);
  ASSERT_GE(fd, 0);
  // 1 << 30 is 1 GiB, 1024 times the 1048576 bytes that the message gives as the limit.
  ASSERT_EQ(::ftruncate(fd, off_t{1} << 30), 0);  // sparse: no disk
  ::close(fd);
  // This file is never created. The row expects the error for a missing file, with the control
  // characters in its name escaped.
  const std::string titled = std::string(dir) + "/\x1b]0;X\a.toml";
  // Only QUIVELAN_CAR is set, yet the message opens with QUIVELAN_COM1=elm: with no wiring given,
  // COM1 is the built-in chip, and a bad car is reported as a failure of that line.
  const std::string prefix = "quivelan: QUIVELAN_COM1=elm: QUIVELAN_CAR: ";
  struct Case {
    std::string car, err;
  } cases[] = {
      {bad, prefix + bad + ":5: unknown fault 'bogus'\n"},
      {std::string(dir) + "/none.toml", prefix + std::string(dir) + "/none.toml: No such file or directory\n"},
      {fifo, prefix + fifo + ": not a file\n"},
      {"/dev/zero", prefix + "/dev/zero: not a file\n"},
      {huge, prefix + huge + ": larger than 1048576 bytes, more than a scenario needs\n"},
      {titled, prefix + "'" + dir + "/\\x1B]0;X\\x07.toml': No such file or directory\n"},
  };
  for (const Case& c : cases) {
    testing_support::ProcessResult r = RunQuivelan({"QUIVELAN_CAR=" + c.car});
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, "");
  }
  // Just the files that were really made. The directory must be empty before rmdir can remove it.
  for (const std::string& file : {bad, fifo, huge}) ::unlink(file.c_str());
  ::rmdir(dir);
}

}  // namespace
