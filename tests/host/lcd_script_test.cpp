// Headless runs with the menus on the built-in display: scripts wait for what it shows
// and dump it after the screen.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/subprocess.h"

namespace {

// Gives each test a directory of its own for the script and the dumps, and runs the real binary on
// that script. Tests look at the exit code first, then read the dumps back by line index.
class LcdScriptTest : public testing::Test {
 protected:
  // mkdtemp fills in the X's in place, so it needs a writable array and not a literal.
  std::string dir_ = [] {
    char name[] = "/tmp/quivelan-lcd-script-XXXXXX";
    return std::string(mkdtemp(name));
  }();
  ~LcdScriptTest() override { std::filesystem::remove_all(dir_); }

  testing_support::ProcessResult Run(const std::string& script, const std::vector<std::string>& args,
                                     std::vector<std::string> env = {}) {
    // The stream is a temporary: it is closed, and the script is on disk, at the end of this
    // statement, before the program starts.
    std::ofstream(dir_ + "/script.txt") << script;
    env.push_back("QUIVELAN_SCRIPT=" + dir_ + "/script.txt");
    return testing_support::RunProcess(QUIVELAN_BINARY, args, env);
  }
  // A file that was never written gives no lines, so the size checks catch it.
  std::vector<std::string> Lines(const std::string& file) {
    std::ifstream in(dir_ + "/" + file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
};

TEST_F(LcdScriptTest, WaitsForTheDisplayAndDumpsItAfterTheScreen) {
  // The second wait includes the marker because the words Clear Codes are on the display from the
  // start; without it the dump could come before Down has taken effect.
  testing_support::ProcessResult r =
      Run("wait-for Quit\n"
          "dump " +
              dir_ +
              "/menu.txt\n"
              "key Down\n"
              "wait-for \"▶Clear Codes\"\n"
              "dump " +
              dir_ +
              "/down.txt\n"
              "key Esc\n",
          {"/LCD"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::vector<std::string> menu = Lines("menu.txt"), down = Lines("down.txt");
  // 52 lines of screen, the last of them the cursor's, then an empty line, the display's title and
  // its four rows: 52 + 6 = 58. It is an ASSERT because the indexes below rely on it.
  ASSERT_EQ(menu.size(), 58u);
  EXPECT_TRUE(menu[51].starts_with("cursor ")) << "the screen's dump as before";
  const std::vector<std::string> lcd(menu.begin() + 52, menu.end());
  EXPECT_EQ(lcd, (std::vector<std::string>{"", "lcd COM2", "   [OBD-II Menu]    ", "▶Read Trouble Codes ",
                                           " Clear Codes        ", " Quit               "}));
  ASSERT_EQ(down.size(), 58u);
  EXPECT_EQ(down[56], "▶Clear Codes        ");
  EXPECT_EQ(down[55], " Read Trouble Codes ");
}

TEST_F(LcdScriptTest, OnlyADisplayThatWasWrittenToIsDumped) {
  struct Case {
    std::vector<std::string> args, env;
    std::string section;  // "" for none
  };
  // The last case swaps the two ports, so the title has to follow the wiring and not a fixed port.
  const Case cases[] = {
      {{}, {}, ""},  // the display is plugged in but the program never opens its port
      {{"/LCD"}, {}, "lcd COM2"},
      {{"/COM2", "/LCD"}, {"QUIVELAN_COM1=lcd", "QUIVELAN_COM2=elm"}, "lcd COM1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.section);
    testing_support::ProcessResult r = Run("wait-for Quit\ndump " + dir_ + "/d.txt\nkey Esc\n", c.args, c.env);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    std::vector<std::string> d = Lines("d.txt");
    if (c.section.empty()) {
      // The screen's part alone, without even the empty line that comes before a display.
      EXPECT_EQ(d.size(), 52u);
    } else {
      ASSERT_EQ(d.size(), 58u);
      EXPECT_EQ(d[53], c.section);
    }
  }
}

// The dump at exit has the display as the program left it: cleared at shut-down.
TEST_F(LcdScriptTest, TheLastScreensDumpHasTheDisplayToo) {
  // The script has no dump command here; the file comes from QUIVELAN_SCREEN_DUMP alone.
  testing_support::ProcessResult r =
      Run("wait-for Quit\nkey Esc\n", {"/LCD"}, {"QUIVELAN_SCREEN_DUMP=" + dir_ + "/end.txt"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::vector<std::string> end = Lines("end.txt");
  ASSERT_EQ(end.size(), 58u);
  const std::string blank(20, ' ');
  EXPECT_EQ(std::vector<std::string>(end.begin() + 52, end.end()),
            (std::vector<std::string>{"", "lcd COM2", blank, blank, blank, blank}));
}

// The display listens at the speed it was set to; the program must send at it.
TEST_F(LcdScriptTest, TheDisplaysSpeedComesFromItsWiring) {
  struct Case {
    const char* com2;
    const char* option;
    // Whether the menu's text arrives intact, seen by the script finding Quit on the display.
    bool readable;
  };
  const Case cases[] = {
      {"lcd@9600", "/LCDBAUD=9600", true},   {"lcd@2400", "/LCDBAUD=2400", true}, {"lcd@1200", "/LCDBAUD=1200", true},
      {"lcd@19200", "/LCDBAUD=19200", true},  // not a value of the option: 19200 stays
      {"lcd", "/LCDBAUD=9600", false},        // the display as it ships, at 19200
      {"lcd@9600", "/DEBUG", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.com2) + " " + c.option);
    testing_support::ProcessResult r =
        Run("wait-for Quit 3000\nkey Esc\n", {"/LCD", c.option}, {std::string("QUIVELAN_COM2=") + c.com2});
    if (c.readable) {
      EXPECT_EQ(r.exit_code, 0) << r.err;
    } else {
      EXPECT_EQ(r.exit_code, 255);
      // The message ties the failure to the wait, so that a run that failed for another reason
      // does not pass.
      EXPECT_NE(r.err.find("\"Quit\" did not appear"), std::string::npos) << r.err;
    }
  }
}

}  // namespace
