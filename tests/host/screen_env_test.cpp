#include "host/screen_env.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host/text_file.h"
#include "pc/api.h"
#include "pc/screen_dump.h"
#include "support/machine_fixture.h"
#include "support/subprocess.h"

namespace {

// An environment of a test: a table.
host::Environment Vars(const std::map<std::string, std::string>& vars) {
  // The map is captured by value, so the lambda can outlive the temporary that callers pass. The
  // pointers it returns point into that copy and live no longer than it does.
  return [vars](const char* name) -> const char* {
    auto it = vars.find(name);
    return it == vars.end() ? nullptr : it->second.c_str();
  };
}

TEST(ScreenEnvironment, VideoAdapterByName) {
  struct Case {
    const char* value;
    bool ok;
    pc::Adapter adapter;
  } cases[] = {
      {nullptr, true, pc::Adapter::kVga}, {"vga", true, pc::Adapter::kVga}, {"ega", true, pc::Adapter::kEga},
      {"cga", true, pc::Adapter::kCga},   {"mda", true, pc::Adapter::kMda}, {"hercules", false, pc::Adapter::kVga},
      {"MDA", true, pc::Adapter::kMda},
  };
  for (const Case& c : cases) {
    std::map<std::string, std::string> vars;
    // A null value leaves the variable out of the map, so the lookup gives null, as getenv does
    // for a name that is not set.
    if (c.value) vars["QUIVELAN_VIDEO"] = c.value;
    pc::MachineConfig config;
    // Starts from an adapter other than the default, so the unset row shows that
    // VideoFromEnvironment itself sets VGA and does not just leave the configuration as it was.
    config.adapter = pc::Adapter::kCga;
    std::string error;
    EXPECT_EQ(host::VideoFromEnvironment(Vars(vars), config, &error), c.ok) << (c.value ? c.value : "unset");
    if (c.ok) {
      EXPECT_EQ(config.adapter, c.adapter) << c.value;
    } else {
      EXPECT_EQ(error, "QUIVELAN_VIDEO=hercules: the adapter is vga, ega, cga or mda");
    }
  }
}

class ScreenEnvironmentTest : public testing_support::MachineTest {
 protected:
  // mkdtemp writes the final name over the X's, so it needs a writable array and not a string
  // literal.
  std::string dir_ = [] {
    char name[] = "/tmp/quivelan-screen-env-XXXXXX";
    return std::string(mkdtemp(name));
  }();
  ~ScreenEnvironmentTest() override { std::filesystem::remove_all(dir_); }
};

TEST_F(ScreenEnvironmentTest, ScriptInAndScreenOut) {
  const std::string script = dir_ + "/keys.txt", dump = dir_ + "/screen.txt";
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // environment reads it.
  std::ofstream(script) << "key Esc\n";
  host::ScreenEnvironment env(machine_, Vars({{"QUIVELAN_SCRIPT", script}, {"QUIVELAN_SCREEN_DUMP", dump}}), true);
  ASSERT_TRUE(env.ok()) << env.error();
  pc::Window(1, 1, 80, 25);
  pc::WriteText("at the end");
  EXPECT_EQ(pc::ReadKey(), 27) << "the script typed it";
  EXPECT_TRUE(env.AtExit());
  std::stringstream written;
  written << std::ifstream(dump).rdbuf();
  // Nothing writes to the screen after AtExit, so a dump taken now must equal the one in the file.
  EXPECT_EQ(written.str(), pc::ScreenDump(machine_.video()));
}

// Both variables are bad, but error() holds only the script's message. The dump's failure shows at
// AtExit, which returns false and reports it on stderr.
TEST_F(ScreenEnvironmentTest, MissingFiles) {
  host::ScreenEnvironment env(
      machine_, Vars({{"QUIVELAN_SCRIPT", dir_ + "/none.txt"}, {"QUIVELAN_SCREEN_DUMP", dir_ + "/no/such/dir"}}), true);
  EXPECT_FALSE(env.ok());
  EXPECT_EQ(env.error(), "QUIVELAN_SCRIPT=" + dir_ + "/none.txt: cannot read the file");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(env.AtExit());
  EXPECT_NE(testing::internal::GetCapturedStderr().find("cannot write the file"), std::string::npos);
}

// The third argument says whether the run is headless: false leaves script() null here, while true
// in the next test gives a script even with no variable set.
TEST_F(ScreenEnvironmentTest, NothingSetNothingDoneOnATerminal) {
  host::ScreenEnvironment env(machine_, Vars({}), false);
  EXPECT_TRUE(env.ok());
  EXPECT_EQ(env.script(), nullptr);
  EXPECT_TRUE(env.AtExit());
}

TEST_F(ScreenEnvironmentTest, HeadlessWithoutAScriptDoesNotWaitForEver) {
  host::ScreenEnvironment env(machine_, Vars({}), true);
  EXPECT_TRUE(env.ok());
  ASSERT_NE(env.script(), nullptr);
  machine_.RunUntil(pc::Seconds(4));
  EXPECT_EQ(host_.errors, "");
  machine_.RunUntil(pc::Seconds(6));
  EXPECT_EQ(host_.errors, "quivelan: " + host::NoTerminalAdvice(::isatty(0), ::isatty(1)) + "\n");
}

struct NoTerminalCase {
  const char* how;  // as a user would start it
  testing_support::TerminalSetup::Streams streams;
  bool terminal;
  std::vector<std::string> said;
};

// Started where nobody can see the screen or press a key, the program runs its start-up
// as it would and then, rather than wait for ever, says what to do instead: which of its
// ends is no terminal, and the program that needs none.
TEST(QuivelanBinary, WithoutATerminalItSaysWhatToDoInstead) {
  using Streams = testing_support::TerminalSetup::Streams;
  const NoTerminalCase cases[] = {
      {"ssh HOST quivelan", Streams::kInputAndOutput, false, {"no terminal", "ssh -t", "quivelan-report"}},
      {"quivelan | less", Streams::kInputOnly, true, {"standard output is not a terminal", "quivelan-report"}},
      {"quivelan < keys", Streams::kOutputOnly, true, {"standard input is not a terminal", "quivelan-report"}},
  };
  for (const NoTerminalCase& c : cases) {
    SCOPED_TRACE(c.how);
    testing_support::TerminalSetup setup;
    setup.streams = c.streams;
    testing_support::ProcessResult r = testing_support::RunProcess(
        QUIVELAN_BINARY, {}, {"QUIVELAN_COM2=none", "TERM=xterm", "QUIVELAN_CLOCK=virtual"},
        c.terminal ? testing_support::StandardOutput::kTerminal : testing_support::StandardOutput::kPipe, setup);
    EXPECT_EQ(r.exit_code, devices::kScriptFailed);
    EXPECT_NE(r.out.find("Elm32x device detected."), std::string::npos) << "the start-up ran: " << r.out;
    // The last line (on a terminal, a word on the simulated car comes first).
    ASSERT_TRUE(r.err.ends_with("\n")) << r.err;
    const std::string last = r.err.substr(r.err.rfind('\n', r.err.size() - 2) + 1);
    ASSERT_TRUE(last.starts_with("quivelan: ")) << r.err;
    EXPECT_EQ(last.find("headless"), std::string::npos) << r.err;
    for (const std::string& said : c.said) EXPECT_NE(last.find(said), std::string::npos) << said << ": " << r.err;
  }
}

// Values that cannot work are refused before the program starts, as a bad COM line is;
// a dump that can be written is, even when the run is a headless one that times out.
TEST_F(ScreenEnvironmentTest, TheRealProgramRefusesWhatCannotBeReadOrWritten) {
  const std::string script = dir_ + "/keys.txt", dump = dir_ + "/screen.txt";
  std::ofstream(script) << "key Esc\n";
  const std::string fifo = dir_ + "/fifo", big = dir_ + "/big.txt", link = dir_ + "/link.txt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The first line is 20 bytes with its newline; then come kMaxScriptBytes - 20 marks and one more
  // newline. That makes 1048577 bytes where 1048576 are allowed.
  std::ofstream(big) << "# one byte too many\n" << std::string(host::kMaxScriptBytes - 20, '#') << "\n";
  // The target of the link holds known text, compared at the end to show that the refused dump did
  // not write through the link.
  std::ofstream(dir_ + "/precious") << "kept\n";
  ASSERT_EQ(::symlink((dir_ + "/precious").c_str(), link.c_str()), 0);
  struct Case {
    std::string variable, value, reason;
  } cases[] = {
      {"QUIVELAN_SCRIPT", dir_, "a directory, not a file"},
      {"QUIVELAN_SCRIPT", dir_ + "/none.txt", "cannot read the file"},
      // Opens, but every read fails, whoever runs the test.
      {"QUIVELAN_SCRIPT", "/proc/self/mem", "cannot read the file: " + std::string(std::strerror(EIO))},
      {"QUIVELAN_SCREEN_DUMP", dir_, "cannot write the file: " + std::string(std::strerror(EISDIR))},
      {"QUIVELAN_SCREEN_DUMP", dir_ + "/no/such/dir", "cannot write the file: " + std::string(std::strerror(ENOENT))},
      {"QUIVELAN_SCREEN_DUMP", script + "/x", "cannot write the file: " + std::string(std::strerror(ENOTDIR))},
      // Nothing that would wait for ever (a FIFO nobody reads, a device without end) or
      // eat the memory (a file larger than a script needs).
      {"QUIVELAN_SCRIPT", fifo, "not a file"},
      {"QUIVELAN_SCRIPT", "/dev/zero", "not a file"},
      {"QUIVELAN_SCRIPT", big, "larger than 1048576 bytes, more than a script needs"},
      {"QUIVELAN_SCREEN_DUMP", fifo, "cannot write the file: not a file"},
      // Not through a link planted where the dump goes.
      {"QUIVELAN_SCREEN_DUMP", link, "cannot write the file: " + std::string(host::kLinkNotFollowed)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.variable + "=" + c.value);
    std::vector<std::string> env = {c.variable + "=" + c.value};
    // A dump row also gets a good script, so that the dump path is all the program can object to.
    if (c.variable != "QUIVELAN_SCRIPT") env.push_back("QUIVELAN_SCRIPT=" + script);
    testing_support::ProcessResult r = testing_support::RunProcess(QUIVELAN_BINARY, {}, env);
    // All of stderr is compared below, not just a part, so a second message would fail the row as
    // well.
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.out, "") << "the program started";
    EXPECT_EQ(r.err, "quivelan: " + c.variable + "=" + c.value + ": " + c.reason + "\n");
  }
  // The script that served the dump rows now runs with a path that can be written. Exit code 0
  // shows that the refusals above came from the paths and not from the script.
  testing_support::ProcessResult r =
      testing_support::RunProcess(QUIVELAN_BINARY, {}, {"QUIVELAN_SCRIPT=" + script, "QUIVELAN_SCREEN_DUMP=" + dump});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::stringstream written;
  written << std::ifstream(dump).rdbuf();
  EXPECT_NE(written.str().find("Elm32x device detected."), std::string::npos) << written.str();
  std::stringstream precious;
  precious << std::ifstream(dir_ + "/precious").rdbuf();
  EXPECT_EQ(precious.str(), "kept\n");
}

// A dump that cannot be written at the end fails the run: the script's own dump into a
// FIFO nobody reads (refused, never waited on), the dump of the end onto a full device.
TEST_F(ScreenEnvironmentTest, ADumpThatCannotBeWrittenFailsTheRun) {
  const std::string fifo = dir_ + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    const char* what;
    std::string script;
    std::vector<std::string> env;
    int code;
    std::string said;
  } cases[] = {
      {"the script's dump into a FIFO",
       "wait-for \"Read Trouble Codes\" 40000\ndump " + fifo + "\nkey Esc\n",
       {},
       255,
       "quivelan: cannot create " + fifo + ": " + host::kNotARegularFile + "\n"},
      {"the end's dump onto a full device",
       "key Esc\n",
       {"QUIVELAN_SCREEN_DUMP=/dev/full"},
       2,
       "quivelan: QUIVELAN_SCREEN_DUMP=/dev/full: cannot write the file\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(dir_ + "/keys.txt") << c.script;
    std::vector<std::string> env = c.env;
    env.push_back("QUIVELAN_SCRIPT=" + dir_ + "/keys.txt");
    testing_support::ProcessResult r = testing_support::RunProcess(QUIVELAN_BINARY, {}, env);
    EXPECT_EQ(r.exit_code, c.code) << r.err;
    EXPECT_EQ(r.err.substr(0, c.said.size()), c.said);
  }
}

// A script of exactly the most a script may hold is taken whole; one byte more is not.
TEST_F(ScreenEnvironmentTest, AScriptOfExactlyTheLimitIsTaken) {
  const std::string script = dir_ + "/full.txt";
  std::string text = "key Esc\n";
  // The key line takes 8 bytes and the last newline 1, so 1048576 - 9 = 1048567 marks fill the
  // file to exactly the limit.
  text += std::string(host::kMaxScriptBytes - text.size() - 1, '#') + "\n";
  ASSERT_EQ(text.size(), host::kMaxScriptBytes);
  std::ofstream(script) << text;
  host::ScreenEnvironment env(machine_, Vars({{"QUIVELAN_SCRIPT", script}}), true);
  ASSERT_TRUE(env.ok()) << env.error();
  EXPECT_EQ(pc::ReadKey(), 27) << "the script typed it";
  // Opened for appending, so the text stays and the file grows to 1048577 bytes for the second
  // environment.
  std::ofstream(script, std::ios::app) << "\n";
  host::ScreenEnvironment over(machine_, Vars({{"QUIVELAN_SCRIPT", script}}), true);
  EXPECT_EQ(over.error(), "QUIVELAN_SCRIPT=" + script + ": larger than 1048576 bytes, more than a script needs");
}

// The run hands its script the verbs of the controllers it plugged in: each runs, and
// the run ends as any script's does once the program outlives it.
TEST_F(ScreenEnvironmentTest, TheRealProgramsScriptMovesTheSimulatedControllers) {
  const std::string script = dir_ + "/keys.txt";
  struct Case {
    const char* controller;
    const char* actions;
  } cases[] = {
      {"QUIVELAN_JOYSTICK=sim", "joy 300 300\njoy-button 1 down\njoy-button 1 up\n"},
      {"QUIVELAN_GAMEPAD=sim", "pad down down\npad down up\n"},
  };
  for (const Case& c : cases) {
    // Opening the stream truncates the file, so the second controller's script replaces the first
    // one's.
    std::ofstream(script) << c.actions;
    testing_support::ProcessResult r =
        testing_support::RunProcess(QUIVELAN_BINARY, {}, {"QUIVELAN_SCRIPT=" + script, c.controller});
    EXPECT_EQ(r.exit_code, 255) << c.controller;
    // Only the end of stderr is compared; what stands before the colon is left open and printed if
    // the check fails.
    EXPECT_TRUE(r.err.ends_with(": the script has ended and the program still runs\n")) << c.controller << r.err;
  }
}

TEST_F(ScreenEnvironmentTest, ItsScriptHasTheVerbsItIsGiven) {
  const std::string script = dir_ + "/keys.txt";
  std::ofstream(script) << "press Esc\n";
  devices::ScriptVerbs verbs;
  verbs["press"] = [](pc::Machine& m, const std::vector<std::string>& args, int64_t*) {
    // The key word 0x011B has the scan code 01 in its high byte and 1B, which is 27, in its low
    // byte, the value ReadKey returns below. Wrong arguments would push 0 instead and fail that
    // check.
    m.PushKey(args == std::vector<std::string>{"Esc"} ? 0x011B : 0);
    return std::string();
  };
  host::ScreenEnvironment env(machine_, Vars({{"QUIVELAN_SCRIPT", script}}), true, verbs);
  ASSERT_TRUE(env.ok()) << env.error();
  EXPECT_EQ(pc::ReadKey(), 27);
  EXPECT_EQ(env.script()->error(), "");
}

}  // namespace
