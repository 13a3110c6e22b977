// The menus and the list driven by a joystick: one push, one step; both buttons in one
// poll give cancel and select together, and each loop takes them in its own order.
#include <gtest/gtest.h>

#include "devices/analog_joystick.h"
#include "support/car_run.h"

namespace {

using testing_support::CarRun;
namespace key = testing_support::key;

struct JoystickRun : CarRun {
  JoystickRun() : CarRun({}) { machine->game_port().Plug(&stick); }
  // Presses (and later releases) both buttons at the same moment.
  void BothButtonsAt(pc::Time t) {
    machine->scheduler().At(t, [this] {
      stick.SetButton(1, true);
      stick.SetButton(2, true);
    });
    machine->scheduler().At(t + pc::Milliseconds(300), [this] {
      stick.SetButton(1, false);
      stick.SetButton(2, false);
    });
  }
  void StickAt(pc::Time t, uint32_t x, uint32_t y) {
    machine->scheduler().At(t, [this, x, y] { stick.SetAxes(x, y); });
  }
  int Count(const std::string& command) {
    int n = 0;
    for (const std::string& c : elm->chip().commands()) n += c == command;
    return n;
  }
  devices::AnalogJoystick stick;
};

TEST(ControllerMenus, CancelAndSelectInOnePollRunTheEntryOnceThenEndTheMenu) {
  JoystickRun run;
  run.BothButtonsAt(pc::Seconds(5));
  run.KeyAt(pc::Seconds(12), key::kEsc);  // leaves the code list; nothing more after it
  EXPECT_EQ(run.Run(pc::Seconds(60)), 0);
  EXPECT_NE(run.host.console.find("  Joystick detected.\n"), std::string::npos);
  EXPECT_EQ(run.Count("01 01"), 1);
  EXPECT_EQ(run.Count("03"), 1);
}

TEST(ControllerMenus, CancelAndSelectOnACodeShowTheDescriptionOnceThenCloseTheList) {
  JoystickRun run;
  run.KeyAt(pc::Seconds(5), key::kEnter);  // read: the list opens
  run.BothButtonsAt(pc::Seconds(10));
  std::string during;
  run.machine->scheduler().At(pc::Seconds(11), [&] { during = testing_support::ScreenText(*run.machine, 25, 8, 30); });
  run.KeyAt(pc::Seconds(12), key::kEnter);  // dismisses the description: the list is gone too
  std::string after;
  run.machine->scheduler().At(pc::Seconds(13), [&] { after = testing_support::ScreenText(*run.machine, 29, 11, 22); });
  run.KeyAt(pc::Seconds(14), key::kEsc);
  EXPECT_EQ(run.Run(pc::Seconds(60)), 0);
  EXPECT_EQ(during, "╔════════════P0301═══════════╗");
  EXPECT_EQ(after, "┌────────Menu────────┐");
}

TEST(ControllerMenus, OnePushOneStepAndHeldMeansNoRepeat) {
  JoystickRun run;
  // Down held for two seconds moves the bar once; released and pushed again, once more.
  run.StickAt(pc::Seconds(5), devices::AnalogJoystick::kRest, devices::AnalogJoystick::kMax);
  run.StickAt(pc::Seconds(7), devices::AnalogJoystick::kRest, devices::AnalogJoystick::kRest);
  int bar_after_hold = 0, bar_after_second = 0;
  auto bar = [&run] {
    for (int y = 12; y <= 14; y++) {
      if (testing_support::AttrAt(*run.machine, 30, y) == 0x8F) return y;
    }
    return 0;
  };
  run.machine->scheduler().At(pc::Seconds(6) + pc::Milliseconds(900), [&] { bar_after_hold = bar(); });
  run.StickAt(pc::Seconds(8), devices::AnalogJoystick::kRest, devices::AnalogJoystick::kMax);
  run.StickAt(pc::Seconds(9), devices::AnalogJoystick::kRest, devices::AnalogJoystick::kRest);
  run.machine->scheduler().At(pc::Seconds(10), [&] { bar_after_second = bar(); });
  run.KeyAt(pc::Seconds(11), key::kEsc);
  EXPECT_EQ(run.Run(pc::Seconds(60)), 0);
  EXPECT_EQ(bar_after_hold, 13);
  EXPECT_EQ(bar_after_second, 14);
}

}  // namespace
