#include "host/terminal/terminal.h"

#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "devices/lcd_display.h"
#include "host/posix_host.h"
#include "host/terminal/curses_screen.h"
#include "host/terminal/lcd_terminal_panel.h"
#include "pc/api.h"
#include "support/fake_host.h"
#include "support/machine_fixture.h"
#include "support/pty.h"
#include "support/terminal_run.h"

namespace {

TEST(LineOutput, OnlyTheConsoleControlsPassRaw) {
  // An escape sequence in the program's text must not reach the terminal as one.
  EXPECT_EQ(host::LineOutputText("a\x1B[2J\x9B"
                                 "1m\r\n\t\b\a"),
            "a←[2J¢1m\r\n\t\b\a");
  EXPECT_EQ(host::LineOutputText(std::string("\0\x7F\xFF", 3)), " ⌂\u00A0");
}

}  // namespace

namespace {

class TerminalTest : public testing_support::MachineTest {
 protected:
  TerminalTest() : pty_(30, 100) {}
  testing_support::Pty pty_;
};

TEST_F(TerminalTest, LinesUntilTheScreenIsTakenThenTheScreenThenLinesAgain) {
  ASSERT_TRUE(pty_.ok());
  host::Terminal terminal(machine_, pty_.out, pty_.in, "xterm-256color");
  EXPECT_FALSE(terminal.WantsRead()) << "nothing to read before the screen shows";
  terminal.WriteConsole("Quivelan\x1B[2J\n");
  terminal.Service();
  EXPECT_EQ(pty_.Drain(), "Quivelan←[2J\r\n") << "line output (the tty adds the carriage return), and no screen yet";
  EXPECT_FALSE(terminal.showing_screen());

  pc::ConsoleWriteLn("a start-up line");
  pc::Window(1, 1, 80, 25);
  pc::SetTextAttr(0x1F);
  pc::GotoXY(1, 3);
  pc::WriteText(Str255("\xC9\xCD\xBB"));
  terminal.Service();
  EXPECT_TRUE(terminal.showing_screen());
  EXPECT_TRUE(terminal.WantsRead());
  std::string shown = pty_.Drain();
  EXPECT_NE(shown.find("\x1B[?1049h"), std::string::npos);
  EXPECT_NE(shown.find("a start-up line"), std::string::npos) << "video memory holds the start-up lines too";
  EXPECT_NE(shown.find("╔═╗"), std::string::npos);

  // Once the screen shows, console lines stay in video memory only.
  EXPECT_EQ(terminal.WriteConsole("hidden\n"), 0);
  terminal.Service();
  EXPECT_EQ(pty_.Drain().find("hidden"), std::string::npos);

  terminal.Restore();
  EXPECT_NE(pty_.Drain().find("\x1B[?1049l"), std::string::npos);
  terminal.Restore();  // once only
  EXPECT_EQ(pty_.Drain(), "");
}

TEST_F(TerminalTest, ErrorTextWaitsForTheOrdinaryScreen) {
  ASSERT_TRUE(pty_.ok());
  host::Terminal terminal(machine_, pty_.out, pty_.in, "xterm-256color");
  testing::internal::CaptureStderr();
  terminal.WriteError("before the screen\n");
  pc::ClrScr();
  terminal.Service();
  terminal.WriteError("Runtime error 101: disk write error.\n");
  std::string while_shown = testing::internal::GetCapturedStderr();
  testing::internal::CaptureStderr();
  terminal.Restore();
  std::string after = testing::internal::GetCapturedStderr();
  EXPECT_EQ(while_shown, "before the screen\n");
  EXPECT_EQ(after, "Runtime error 101: disk write error.\n");
}

TEST_F(TerminalTest, KeysReachTheKeyboardBuffer) {
  ASSERT_TRUE(pty_.ok());
  host::Terminal terminal(machine_, pty_.out, pty_.in, "xterm-256color");
  pc::ClrScr();
  terminal.Service();
  pty_.Drain();
  // The terminal is in keypad mode, so its cursor keys come as ESC O x.
  pty_.Type("\x1BOA\x1BOB\x1BOD\x1BOC\x1BOH\x1BOF\ra1\xC3\xA9");
  terminal.Readable();
  pty_.Type("\x1B");  // Esc alone: known once the escape delay has passed
  terminal.Readable();
  std::vector<uint16_t> got;
  while (machine_.KeyWaiting()) got.push_back(machine_.TakeKey());
  std::vector<uint16_t> want = {0x4800, 0x5000, 0x4B00, 0x4D00, 0x4700, 0x4F00, 0x1C0D, 0x1E61, 0x0231, 0x0082, 0x011B};
  EXPECT_EQ(got, want);
}

TEST_F(TerminalTest, TooSmallATerminalShowsANoticeUntilResized) {
  ASSERT_TRUE(pty_.ok());
  pty_.Resize(20, 60);
  host::Terminal terminal(machine_, pty_.out, pty_.in, "xterm-256color");
  pc::Window(1, 1, 80, 25);
  pc::WriteText("the screen");
  terminal.Service();
  std::string small = pty_.Drain();
  EXPECT_NE(small.find("needs 80x25"), std::string::npos);
  EXPECT_EQ(small.find("the screen"), std::string::npos);
  terminal.Service();
  EXPECT_EQ(pty_.Drain(), "") << "the notice is not written again and again";

  pty_.Resize(25, 80);
  terminal.Service();
  std::string big = pty_.Drain();
  EXPECT_NE(big.find("the screen"), std::string::npos);
  EXPECT_EQ(big.find("needs 80x25"), std::string::npos);
}

// Esc and the rest of its sequence in separate reads, the rest within the escape delay:
// one key, the one the sequence stands for; the rest later than that: Esc, then keys.
// The delay is real time, so a loaded machine may miss the window now and then: each
// outcome must come within a few tries, and nothing else ever.
TEST_F(TerminalTest, AnEscapeSequenceSplitAcrossReadsIsOneKey) {
  ASSERT_TRUE(pty_.ok());
  host::Terminal terminal(machine_, pty_.out, pty_.in, "xterm-256color");
  pc::ClrScr();
  terminal.Service();  // the keyboard taken: no line editing
  pty_.Drain();
  const std::vector<uint16_t> up = {0x4800}, apart = {0x011B, 0x1A5B, 0x1E41};  // Esc, '[', 'A'
  struct Case {
    int rest_after_ms;
    const std::vector<uint16_t>& keys;
  } cases[] = {{10, up}, {100, apart}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rest_after_ms);
    std::vector<uint16_t> got;
    for (int attempt = 0; attempt < 5 && got != c.keys; attempt++) {
      pty_.Type("\x1B");
      std::thread reader([&] { terminal.Readable(); });  // the Esc, then the wait for its rest
      // The rest goes in once the Esc has been read, so that they come in two reads.
      int unread = 1;
      while (unread > 0 && ::ioctl(fileno(pty_.in), FIONREAD, &unread) == 0) std::this_thread::yield();
      std::this_thread::sleep_for(std::chrono::milliseconds(c.rest_after_ms));
      pty_.Type("[A");
      reader.join();
      terminal.Readable();
      got.clear();
      while (machine_.KeyWaiting()) got.push_back(machine_.TakeKey());
      EXPECT_TRUE(got == up || got == apart) << testing::PrintToString(got);
    }
    EXPECT_EQ(got, c.keys);
  }
}

// The notice fits whatever size it is shown at: in words over the lines it needs.
TEST_F(TerminalTest, TheNoticeFitsAnySize) {
  ASSERT_TRUE(pty_.ok());
  pty_.Resize(20, 60);
  host::Terminal terminal(machine_, pty_.out, pty_.in, "xterm-256color");
  pc::Window(1, 1, 80, 25);
  terminal.Service();
  std::string shown = pty_.Drain();
  EXPECT_NE(shown.find("Quivelan needs 80x25; this terminal is 60x20. Please make it"), std::string::npos) << shown;
  EXPECT_NE(shown.find("larger."), std::string::npos) << "cut at the right edge: " << shown;

  const std::string notice = "Quivelan needs 80x25; this terminal is 12x3. Please make it larger.";
  for (int columns : {80, 60, 12, 7, 1}) {
    SCOPED_TRACE(columns);
    std::string words;
    for (const std::string& line : host::WrapNotice(notice, columns)) {
      EXPECT_LE(line.size(), static_cast<size_t>(columns)) << line;
      EXPECT_FALSE(line.empty());
      words += line + (line.size() < static_cast<size_t>(columns) ? " " : "");
    }
    std::string squeezed, expected;
    for (char c : words)
      if (c != ' ') squeezed += c;
    for (char c : notice)
      if (c != ' ') expected += c;
    EXPECT_EQ(squeezed, expected) << "every character, in order";
  }
  EXPECT_EQ(host::WrapNotice(notice, 40),
            (std::vector<std::string>{"Quivelan needs 80x25; this terminal is", "12x3. Please make it larger."}));
}

// The start refuses such a terminal; one that curses turns down all the same shows
// nothing, so nothing typed there may act.
TEST_F(TerminalTest, AnUnknownTerminalTypeIsSaidOnceAndTakesNoKey) {
  ASSERT_TRUE(pty_.ok());
  host::Terminal terminal(machine_, pty_.out, pty_.in, "no-such-terminal-type");
  pc::ClrScr();
  testing::internal::CaptureStderr();
  terminal.Service();
  terminal.Service();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "quivelan: the terminal type no-such-terminal-type is unknown here; the screen cannot be shown, "
            "and keys are not taken: Ctrl-C ends the run\n");
  EXPECT_FALSE(terminal.showing_screen());
  EXPECT_EQ(pty_.Drain(), "");
  pty_.Type("\r");
  terminal.Readable();
  EXPECT_FALSE(machine_.KeyWaiting());
}

// A 2x4 panel that says where it was put.
struct TestPanel : host::Panel {
  int rows() const override { return 2; }
  int columns() const override { return 4; }
  bool Draw(host::CellSink& sink, int top, int left, bool full) override {
    placed_top = top;
    placed_left = left;
    if (!full) return false;
    for (int r = 0; r < 2; r++) {
      for (int c = 0; c < 4; c++) sink.Put(top + r, left + c, U'▒', host::CellStyle{});
    }
    return true;
  }
  int placed_top = -1, placed_left = -1;
};

TEST_F(TerminalTest, PanelsBelowOrBesideTheScreen) {
  ASSERT_TRUE(pty_.ok());
  TestPanel below, beside;
  {
    pty_.Resize(27, 80);
    host::Terminal terminal(machine_, pty_.out, pty_.in, "xterm-256color");
    terminal.AddPanel(&below);
    pc::ClrScr();
    terminal.Service();
    EXPECT_NE(pty_.Drain().find("▒▒▒▒"), std::string::npos);
    EXPECT_EQ(below.placed_top, 25);
    EXPECT_EQ(below.placed_left, 0);
  }
  pty_.Drain();
  pty_.Resize(25, 90);
  host::Terminal terminal(machine_, pty_.out, pty_.in, "xterm-256color");
  terminal.AddPanel(&beside);
  terminal.Service();
  EXPECT_EQ(beside.placed_top, 0);
  EXPECT_EQ(beside.placed_left, 81);
}

// The terminal hooked into the real host: lines through it, keys through the host's wait.
TEST(TerminalOnTheHost, LinesAndKeysThroughTheHostsWait) {
  testing_support::RealTerminalRun run(30, 100);
  ASSERT_TRUE(run.pty.ok());
  testing_support::Pty& pty = run.pty;
  host::Terminal& terminal = run.terminal;
  pc::ConsoleWriteLn("Quivelan\x1B");
  EXPECT_EQ(pty.Drain(), "Quivelan←\r\n");
  pc::ClrScr();
  pty.Type("\x1BOB");  // cursor down, waiting before the screen shows
  uint8_t first = 0, second = 0;
  bool returned = true;
  try {
    while (!pc::KeyPressed()) {
    }
    first = pc::ReadKey();
    second = pc::ReadKey();
  } catch (const pc::ProgramEnd&) {
    returned = false;
  }
  EXPECT_TRUE(returned);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 80);
  EXPECT_TRUE(terminal.showing_screen());
  testing::internal::CaptureStderr();
  run.machine.host().WriteError("held\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  testing::internal::CaptureStderr();
  terminal.Restore();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "held\n");
}

// A terminal of `rows` x `columns` with the built-in display as its panel, on a machine
// of its own.
struct DisplayTerminal {
  DisplayTerminal(int rows, int columns) : pty(rows, columns), machine(&host), panel(lcd) {
    machine.MakeCurrent();
    ResetSystemGlobals();
    terminal.AddPanel(&panel);
  }
  testing_support::Pty pty;
  testing_support::FakeHost host;
  pc::Machine machine;
  devices::LcdDisplay lcd;
  host::LcdTerminalPanel panel;
  host::Terminal terminal{machine, pty.out, pty.in, "xterm-256color"};
};

TEST(TerminalOnTheHost, TheBuiltInDisplayBesideTheScreen) {
  DisplayTerminal run(25, 110);
  ASSERT_TRUE(run.pty.ok());
  host::Terminal& terminal = run.terminal;
  devices::LcdDisplay& lcd = run.lcd;
  testing_support::Pty& pty = run.pty;
  pc::ConsoleWriteLn("start-up line");
  terminal.Service();
  EXPECT_FALSE(terminal.showing_screen()) << "nothing on the display yet: line output";
  for (char c : std::string("Read Trouble Codes")) lcd.Take(static_cast<uint8_t>(c));
  terminal.Service();
  EXPECT_TRUE(terminal.showing_screen()) << "a run on the display alone shows it, and takes keys";
  std::string shown = pty.Drain();
  EXPECT_NE(shown.find("start-up line"), std::string::npos);
  EXPECT_NE(shown.find("Read Trouble Codes"), std::string::npos);
  lcd.Take('!');
  terminal.Service();
  std::string update = pty.Drain();
  EXPECT_NE(update.find('!'), std::string::npos);
  EXPECT_LT(update.size(), 200u) << "the panel, not the screen again";
  terminal.Restore();
}

// A terminal with room for the screen and the display under it shows no frame of a
// display that the program has not written to (a run on the screen alone); the frame
// comes with the display's first byte.
TEST(TerminalOnTheHost, TheDisplaysFrameShowsOnlyOnceItIsWritten) {
  DisplayTerminal run(31, 80);
  ASSERT_TRUE(run.pty.ok());
  host::Terminal& terminal = run.terminal;
  devices::LcdDisplay& lcd = run.lcd;
  testing_support::Pty& pty = run.pty;
  pc::Window(1, 1, 80, 25);
  pc::WriteText("the menu");
  terminal.Service();
  std::string shown = pty.Drain();
  EXPECT_NE(shown.find("the menu"), std::string::npos);
  EXPECT_EQ(shown.find("┌"), std::string::npos) << "an empty frame under the screen";
  lcd.Take('X');
  terminal.Service();
  shown = pty.Drain();
  EXPECT_NE(shown.find("┌"), std::string::npos) << shown;
  EXPECT_NE(shown.find('X'), std::string::npos) << shown;
  terminal.Restore();
}

// A run on a display of its own never takes the screen; the keyboard is the program's
// all the same, and the terminal's modes come back at the end.
TEST(TerminalOnTheHost, KeysWithLineOutputAndTheModesPutBack) {
  testing_support::RealTerminalRun run(30, 100);
  ASSERT_TRUE(run.pty.ok());
  const int fd = fileno(run.pty.in);
  termios during{};
  ASSERT_EQ(tcgetattr(fd, &during), 0);
  EXPECT_EQ(during.c_lflag & (ECHO | ICANON), 0u);
  EXPECT_NE(during.c_lflag & ISIG, 0u);
  EXPECT_EQ(during.c_iflag & ICRNL, 0u) << "Enter is a carriage return";
  EXPECT_TRUE(run.terminal.WantsRead());

  pc::ConsoleWriteLn("a start-up line");
  run.pty.Type("\x1B[B\r");
  run.terminal.Readable();
  EXPECT_FALSE(run.terminal.showing_screen());
  EXPECT_EQ(run.machine.TakeKey(), 0x5000);
  EXPECT_EQ(run.machine.TakeKey(), 0x1C0D);
  EXPECT_EQ(run.pty.Drain(), "a start-up line\r\n") << "line output, and nothing echoed";

  run.terminal.Restore();
  termios after{};
  ASSERT_EQ(tcgetattr(fd, &after), 0);
  EXPECT_NE(after.c_lflag & ECHO, 0u);
  EXPECT_NE(after.c_lflag & ICANON, 0u);
  EXPECT_FALSE(run.terminal.WantsRead());
}

TEST_F(TerminalTest, KeysTypedBehindTheNoticeNeverReachTheProgram) {
  ASSERT_TRUE(pty_.ok());
  pty_.Resize(20, 70);
  host::Terminal terminal(machine_, pty_.out, pty_.in, "xterm-256color");
  pc::ClrScr();
  terminal.Service();
  ASSERT_TRUE(terminal.showing_notice());
  pty_.Type("\r\x1BOB");
  terminal.Readable();
  EXPECT_FALSE(machine_.KeyWaiting());
  // Made smaller still, or larger: only once the screen is seen are keys the program's.
  pty_.Resize(25, 80);
  pty_.Type("\r");
  terminal.Readable();
  EXPECT_EQ(machine_.TakeKey(), 0x1C0D);
  EXPECT_FALSE(machine_.KeyWaiting());
}

// A 2x4 panel with something on it, as the display is once the program has used it.
struct UsedPanel : TestPanel {
  bool WantsShowing() const override { return true; }
};

TEST_F(TerminalTest, APanelTheProgramWorksOnShowsInAnyTerminalThatHoldsIt) {
  ASSERT_TRUE(pty_.ok());
  struct Case {
    int rows, columns;
    int top, left;  // where the panel goes; -1: the notice instead
    bool lines;     // the screen's last lines show
  } cases[] = {
      {27, 80, 25, 0, true},   // the whole screen, the panel below
      {25, 85, 0, 81, true},   // the whole screen, the panel beside
      {25, 80, 23, 0, true},   // 23 rows of the screen, the panel below them
      {2, 4, 0, 0, false},     // only the panel
      {1, 40, -1, -1, false},  // not even the panel
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows));
    pty_.Resize(c.rows, c.columns);
    UsedPanel panel;
    host::Terminal terminal(machine_, pty_.out, pty_.in, "xterm-256color");
    terminal.AddPanel(&panel);
    pc::ConsoleWriteLn("the last start-up line");
    terminal.Service();
    std::string shown = pty_.Drain();
    EXPECT_EQ(panel.placed_top, c.top);
    EXPECT_EQ(panel.placed_left, c.left);
    EXPECT_EQ(terminal.showing_notice(), c.top < 0);
    if (c.top < 0) {
      EXPECT_NE(shown.find("needs 4x2"), std::string::npos) << shown;
    }
    EXPECT_EQ(shown.find("the last start-up line") != std::string::npos, c.lines) << shown;
    terminal.Restore();
    pty_.Drain();
  }
}

}  // namespace
