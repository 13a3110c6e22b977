/*
 * Checks that opening a window pushes the whole screen with the console's window, cursor and
 * attribute, and that restoring pops them again. The tests take WholeScreen and ConsoleState as
 * strings before an open, disturb the screen, restore, and compare. SavedScreenTop heads the stack
 * and is null once opens and restores balance. InitScreenStack has to run first, because it sets
 * VideoSegment from the BIOS mode byte; a second fixture repeats the check on a monochrome
 * adapter.
 */
#include "screen/save_stack.h"

#include <gtest/gtest.h>

#include "pc/api.h"
#include "support/machine_fixture.h"
#include "support/screen_text.h"

namespace {

using testing_support::WholeScreen;

// The console's state that an entry holds besides the screen.
std::string ConsoleState() {
  uint8_t l, t, r, b;
  pc::GetWindow(l, t, r, b);
  char text[64];
  // The window corners come back zero-based, while the cursor is one-based and relative to the
  // window. Window(29, 11, 51, 16) with a homed cursor therefore prints as "window 28,10-50,15
  // cursor 1,1".
  std::snprintf(text, sizeof text, "window %d,%d-%d,%d cursor %d,%d attr %02X", l, t, r, b, pc::WhereX(), pc::WhereY(),
                pc::TextAttr());
  return text;
}

class SaveStackTest : public testing_support::MachineTest {
 protected:
  explicit SaveStackTest(pc::MachineConfig c = {}) : MachineTest(std::move(c)) { InitScreenStack(); }

  // A recognisable state: a pattern on the screen and a window, cursor and attribute.
  void Scene(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t attr) {
    // The window and attribute must be set before ClrScr, which clears just the current window in
    // the current attribute. GotoXY comes last because clearing and writing both move the cursor.
    pc::Window(x1, y1, x2, y2);
    pc::SetTextAttr(attr);
    pc::ClrScr();
    pc::WriteText("scene");
    pc::GotoXY(2, 2);
  }
  // Draws over everything, inside the window and out, and moves everything.
  void Scribble() {
    pc::SetTextAttr(0x4E);
    pc::ClrScr();
    pc::WriteText("scribble");
    // ClrScr stays inside the window, so these pokes reach the rest of the 80 x 25 x 2 = 4000
    // bytes. The odd step makes offsets alternate between character bytes (0, 14) and attribute
    // bytes (7, 21).
    for (uint16_t o = 0; o < 4000; o += 7) pc::PokeB(VideoSegment, o, '#');
    pc::Window(40, 20, 50, 22);
    pc::GotoXY(3, 3);
    pc::SetTextAttr(0x07);
  }
};

TEST_F(SaveStackTest, OpenThenRestoreLeavesEverythingAsBefore) {
  testing_support::FillScreenWithPattern(machine_);
  Scene(3, 4, 70, 20, 0x1F);
  const std::string screen = WholeScreen(machine_), console = ConsoleState();
  OpenWindow(29, 11, 51, 16);
  EXPECT_EQ(ConsoleState(), "window 28,10-50,15 cursor 1,1 attr 1F") << "the new window, the cursor at its corner";
  Scribble();
  RestoreWindow();
  EXPECT_EQ(WholeScreen(machine_), screen);
  EXPECT_EQ(ConsoleState(), console);
  EXPECT_EQ(SavedScreenTop, nullptr);
}

TEST_F(SaveStackTest, NestedWindowsCloseInReverseOrder) {
  Scene(1, 1, 80, 25, 0x97);
  const std::string screen0 = WholeScreen(machine_), console0 = ConsoleState();
  OpenWindow(1, 1, 80, 25);
  // Drawing a different scene at each level gives each entry its own contents, so entries popped
  // in the wrong order would show up as a mismatch.
  Scene(29, 11, 51, 16, 0xF0);
  const std::string screen1 = WholeScreen(machine_), console1 = ConsoleState();
  OpenWindow(25, 8, 55, 16);
  Scene(25, 8, 55, 16, 0xB0);
  const std::string screen2 = WholeScreen(machine_), console2 = ConsoleState();
  OpenWindow(5, 5, 10, 10);
  Scribble();

  RestoreWindow();
  EXPECT_EQ(WholeScreen(machine_), screen2);
  EXPECT_EQ(ConsoleState(), console2);
  RestoreWindow();
  EXPECT_EQ(WholeScreen(machine_), screen1);
  EXPECT_EQ(ConsoleState(), console1);
  RestoreWindow();
  EXPECT_EQ(WholeScreen(machine_), screen0);
  EXPECT_EQ(ConsoleState(), console0);
  EXPECT_EQ(SavedScreenTop, nullptr);

  RestoreWindow();  // nothing saved: nothing happens
  EXPECT_EQ(WholeScreen(machine_), screen0);
  EXPECT_EQ(ConsoleState(), console0);
}

TEST_F(SaveStackTest, ASmallWindowSavesTheWholeScreen) {
  testing_support::FillScreenWithPattern(machine_);
  const std::string screen = WholeScreen(machine_);
  OpenWindow(29, 11, 51, 16);  // 23 x 6
  pc::PokeB(0xB800, 0, '!');   // top left, far outside the window
  // Offset 3998 is 24 * 160 + 79 * 2, the character byte of the bottom right cell.
  pc::PokeB(0xB800, 3998, '!');
  RestoreWindow();
  EXPECT_EQ(WholeScreen(machine_), screen);
}

TEST_F(SaveStackTest, RejectedCornersAreStillPushed) {
  Scene(11, 5, 60, 20, 0x1E);
  const std::string screen = WholeScreen(machine_), console = ConsoleState();
  // Column 90 is off the 80-column screen, so the console keeps its old window. An entry is pushed
  // all the same, which lets a caller pair each open with a restore whether or not the corners
  // were accepted.
  OpenWindow(70, 1, 90, 5);
  ASSERT_NE(SavedScreenTop, nullptr);
  // Eighteen characters cover "window 10,4-59,19 " and stop before the cursor, which is not
  // compared here.
  EXPECT_EQ(ConsoleState().substr(0, 18), console.substr(0, 18)) << "the console keeps its window";
  pc::WriteText("lands in the old window");
  RestoreWindow();
  EXPECT_EQ(WholeScreen(machine_), screen);
  EXPECT_EQ(ConsoleState(), console);
}

TEST_F(SaveStackTest, EntriesGoBackToTheHeap) {
  // Far more windows in a run than the heap could hold at once.
  for (int i = 0; i < 500; i++) {
    // The 1000 opens save 4000 screen bytes apiece, about 4 MB in total, so entries that were not
    // freed would exhaust the heap.
    ASSERT_TRUE(RunProgram([] {
      OpenWindow(25, 8, 55, 16);
      OpenWindow(25, 8, 55, 16);
      RestoreWindow();
      RestoreWindow();
    })) << "window pair "
        << i << ": " << host_.errors;
  }
}

TEST_F(SaveStackTest, VideoSegmentForColour) { EXPECT_EQ(VideoSegment, 0xB800); }

class MonoSaveStackTest : public SaveStackTest {
 protected:
  MonoSaveStackTest() : SaveStackTest(testing_support::WithAdapter(pc::Adapter::kMda)) {}
};

TEST_F(MonoSaveStackTest, Mode7UsesSegmentB000) {
  EXPECT_EQ(VideoSegment, 0xB000);
  testing_support::FillScreenWithPattern(machine_);  // the adapter's memory, at B000
  const std::string screen = WholeScreen(machine_);
  // Different fillers in the colour segment catch both mistakes: a save reading B800 would bring
  // back 0x55 on the screen, and a restore writing there would replace the later 0xAA.
  for (uint16_t o = 0; o < 4000; o++) pc::PokeB(0xB800, o, 0x55);  // not this adapter's memory
  OpenWindow(1, 1, 80, 25);
  pc::SetTextAttr(0x70);
  pc::ClrScr();
  for (uint16_t o = 0; o < 4000; o++) pc::PokeB(0xB800, o, 0xAA);
  RestoreWindow();
  EXPECT_EQ(WholeScreen(machine_), screen);
  EXPECT_EQ(machine_.PeekB(0xB800, 0), 0xAA) << "the colour segment is not touched";
}

TEST_F(MonoSaveStackTest, SegmentFollowsTheModeByteAtStart) {
  for (auto [mode, segment] : {std::pair{7, 0xB000}, {3, 0xB800}, {2, 0xB800}, {0, 0xB800}}) {
    // InitScreenStack reads this byte anew on each call; of the modes tried, 7 alone selects B000.
    machine_.PokeB(pc::bda::kSegment, pc::bda::kVideoMode, static_cast<uint8_t>(mode));
    InitScreenStack();
    EXPECT_EQ(VideoSegment, segment) << "mode " << mode;
  }
}

}  // namespace
