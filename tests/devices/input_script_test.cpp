/*
 * Runs short text scripts against an emulated machine and checks what they do to its keyboard,
 * screen and run. An InputScript acts as the machine's time advances, so each test builds one and
 * then either moves the clock with RunUntil or lets a program poll for keys. A failing script
 * keeps its message in error(), and a program running at that moment is ended with kScriptFailed.
 * Waits are measured in emulated time, which makes exact milliseconds testable.
 */
#include "devices/input_script.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pc/api.h"
#include "pc/keyboard.h"
#include "pc/screen_dump.h"
#include "pc/video.h"
#include "support/fake_host.h"
#include "support/machine_fixture.h"

namespace {

class InputScriptTest : public testing_support::MachineTest {
 protected:
  // Keys in the BIOS buffer at `ms` after the start, taken out.
  std::vector<uint16_t> KeysAt(int ms) {
    // Times count from the start of the test, not from the last call, so calls in a test go
    // forward. Taking the keys out makes room in the buffer for more.
    machine_.RunUntil(start_ + pc::Milliseconds(ms));
    std::vector<uint16_t> keys;
    while (machine_.KeyWaiting()) keys.push_back(machine_.TakeKey());
    return keys;
  }
  // The program waits for keys until the run is ended.
  bool WaitForKeysForever() {
    return RunProgram([] {
      for (;;) {
        while (pc::KeyPressed()) pc::ReadKey();
      }
    });
  }
  pc::Time start_ = machine_.Now();
};

using Keys = std::vector<uint16_t>;

TEST_F(InputScriptTest, KeysAndWaits) {
  devices::InputScript script(machine_,
                              "# a comment\n"
                              "key Enter\n"
                              "\n"
                              "wait 100\n"
                              "key Esc   # Esc\n"
                              "key Up\n"
                              "type \"a  b\" é\n"
                              "wait 50\n"
                              "key x\n");
  EXPECT_EQ(script.error(), "");
  EXPECT_EQ(KeysAt(0), Keys({0x1C0D}));
  EXPECT_EQ(KeysAt(99), Keys());
  // The high byte is the scan code, the low byte the character: 011B is Esc, and 4800 is Up, which
  // has no character. The two blanks inside the quotes survive, one blank joins the two arguments,
  // and é arrives as 82 hex with scan code 0.
  EXPECT_EQ(KeysAt(100), Keys({0x011B, 0x4800, 0x1E61, 0x3920, 0x3920, 0x3062, 0x3920, 0x0082}));
  EXPECT_FALSE(script.finished());
  EXPECT_EQ(KeysAt(150), Keys({0x2D78}));
  EXPECT_TRUE(script.finished());
}

TEST_F(InputScriptTest, AFullKeyboardBufferHoldsTheRestBack) {
  devices::InputScript script(machine_, "type abcdefghijklmnopqrst\nkey Enter\n");
  Keys first = KeysAt(0);
  EXPECT_EQ(first.size(), 15u) << "the BIOS buffer holds fifteen";
  Keys rest = KeysAt(100);
  std::string typed;
  // The cast keeps the low byte, the character, so Enter (1C0D) ends the string as a carriage
  // return.
  for (uint16_t k : first) typed += static_cast<char>(k);
  for (uint16_t k : rest) typed += static_cast<char>(k);
  EXPECT_EQ(typed, "abcdefghijklmnopqrst\r");
}

TEST_F(InputScriptTest, WaitForTextOnTheScreen) {
  // Writes the character bytes alone, from row 8, column 31, and leaves the attributes between
  // them as they are. The text appears 5 ms after the first check and 15 ms before the second.
  machine_.scheduler().At(start_ + pc::Milliseconds(205), [this] {
    const char* text = "Clear Codes";
    for (int i = 0; text[i]; i++) machine_.video().text()[(7 * 80 + 30 + i) * 2] = static_cast<uint8_t>(text[i]);
  });
  devices::InputScript script(machine_, "wait-for \"Clear Codes\" 1000\nkey Left\n");
  EXPECT_EQ(KeysAt(200), Keys());
  EXPECT_EQ(KeysAt(220), Keys({0x4B00}));
  EXPECT_EQ(script.error(), "");
}

TEST_F(InputScriptTest, FailuresEndTheRun) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"key Enter\nwait-for Nowhere 300\n", "test line 2: \"Nowhere\" did not appear on the screen"},
      {"frobnicate 3\n", "test line 1: unknown action \"frobnicate\""},
      {"\x1b]0;X\a 3\n", "test line 1: unknown action \"\\x1B]0;X\\x07\""},
      {"key\n", "test line 1: key wants one key name"},
      {"key Hyper\n", "test line 1: key wants one key name"},
      {"wait soon\n", "test line 1: wait wants milliseconds"},
      {"type \"open\n", "test line 1: unclosed quote"},
      {"type €\n", "test line 1: type: a character the PC does not have"},
  };
  // Each script ends its run, so each case has its own host and machine. The pc functions act on
  // the current machine, hence MakeCurrent here and again for the fixture's machine after the
  // loop.
  for (const Case& c : cases) {
    testing_support::FakeHost host;
    pc::Machine machine(&host);
    machine.MakeCurrent();
    devices::InputScript script(machine, c.text, "test");
    int code = -1;
    // The loop has no exit of its own; only the exception thrown when the script fails leaves it.
    try {
      for (;;) pc::KeyPressed();
    } catch (const pc::ProgramEnd& end) {
      code = end.code;
    }
    EXPECT_EQ(code, devices::kScriptFailed) << c.text;
    EXPECT_EQ(script.error(), c.error) << c.text;
    EXPECT_EQ(host.errors, std::string("quivelan: ") + c.error + "\n") << c.text;
  }
  machine_.MakeCurrent();
}

TEST_F(InputScriptTest, DumpTheScreen) {
  pc::Window(1, 1, 80, 25);
  pc::WriteText(Str255("\xC9 dumped"));
  devices::InputScript script(machine_, "dump screen.txt\n");
  machine_.RunUntil(machine_.Now() + pc::Milliseconds(1));
  ASSERT_EQ(host_.files.count("screen.txt"), 1u);
  const std::string& dump = host_.files["screen.txt"];
  EXPECT_EQ(dump, pc::ScreenDump(machine_.video()));
  // C9 hex is the double corner in the PC character set and is dumped as UTF-8. Eight characters
  // and 72 blanks make the full row of 80, and leave the cursor in column 9.
  EXPECT_EQ(dump.substr(0, dump.find('\n')), "╔ dumped" + std::string(72, ' '));
  EXPECT_EQ(std::count(dump.begin(), dump.end(), '\n'), 52);
  EXPECT_NE(dump.find("\n07070707"), std::string::npos);
  EXPECT_NE(dump.find("\ncursor 9,1 shape 0607 shown, blink on, vga\n"), std::string::npos);
}

TEST_F(InputScriptTest, VerbsOfOtherDevices) {
  std::vector<std::string> seen;
  devices::ScriptVerbs verbs;
  verbs["stick"] = [&](pc::Machine&, const std::vector<std::string>& args, int64_t* wait_ns) {
    seen.insert(seen.end(), args.begin(), args.end());
    if (args.size() != 2) return std::string("stick wants two positions");
    *wait_ns = pc::Milliseconds(30).ns;
    return std::string();
  };
  devices::InputScript script(machine_, "stick 10 \"20 30\"\nkey a\nstick 1\n", "s", verbs);
  EXPECT_EQ(KeysAt(29), Keys());
  EXPECT_EQ(KeysAt(30), Keys({0x1E61}));
  EXPECT_EQ(seen, std::vector<std::string>({"10", "20 30", "1"}));
  EXPECT_EQ(script.error(), "s line 3: stick wants two positions");
}

TEST_F(InputScriptTest, AHeadlessRunEndsWhenTheScriptHasEndedLongAgo) {
  devices::InputScript script(machine_, "key a\nwait 1000\n", "s");
  script.EndRunWhenDone(pc::Seconds(5));
  EXPECT_FALSE(WaitForKeysForever());
  EXPECT_EQ(exit_code_, devices::kScriptFailed);
  // One second of waiting in the script and the five seconds of grace after it.
  EXPECT_GE(machine_.Now(), start_ + pc::Seconds(6));
  EXPECT_EQ(script.error(), "s line 2: the script has ended and the program still runs");
}

TEST_F(InputScriptTest, ARunThatEndsByItselfIsNotStopped) {
  devices::InputScript script(machine_, "key Esc\n");
  script.EndRunWhenDone(pc::Seconds(5));
  EXPECT_FALSE(RunProgram([] {
    while (pc::ReadKey() != 27) {
    }
    pc::Halt(0);
  }));
  // RunProgram returns false here as well as for a stopped run, so the exit code is what tells
  // them apart.
  EXPECT_EQ(exit_code_, 0);
}

}  // namespace
