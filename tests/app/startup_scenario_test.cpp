// The program from start to exit code against the simulated chip and car.
#include <gtest/gtest.h>

#include "devices/elm_device.h"
#include "devices/scenario.h"
#include "support/program_run.h"

namespace {

using testing_support::ProgramRun;

struct CarRun : ProgramRun {
  explicit CarRun(std::vector<std::string> args, const devices::Scenario& car = devices::DemoScenario())
      : ProgramRun(std::move(args)), elm(devices::MakeElmDevice(*machine, car)) {
    machine->uart(0).Plug(elm.get());
    Keys({testing_support::key::kEsc});  // leaves the menu at once
  }
  std::unique_ptr<devices::ElmDevice> elm;
};

TEST(StartUpScenario, DetectsTheBuiltInChipWithDebugRecords) {
  CarRun run({"/DEBUG"});
  EXPECT_EQ(run.Run(), 0);
  EXPECT_EQ(run.host.console,
            "\nQuivelan, Version 0.96\n  Debug Mode Enabled\n"
            "  DEBUG: Response to ATZ command received.\n"
            "  DEBUG: Response was \"ATZ***ELM323 v2.0**>\"\n"
            "  DEBUG: Response to ATZ command was as expected.\n"
            "  DEBUG: Response to ATE0 command received.\n"
            "  Elm32x device detected.\n  No joystick found.\n");
  EXPECT_EQ(run.host.files["obd.log"],
            "DEBUG: Response to ATZ command received.\r\n"
            "DEBUG: Response was \"ATZ***ELM323 v2.0**>\"\r\n"
            "DEBUG: Response to ATZ command was as expected.  Result=\"ELM323 v2.0**>\"\r\n"
            "  DEBUG: Response to ATE0 command received.\r\n");
  EXPECT_EQ(run.elm->chip().commands(), (std::vector<std::string>{"ATZ", "ATE0"}));
}

// A device that ends the run (a headless script that ran out) while the code list is
// open: the exit procedures still close the log, every record whole and on disk.
TEST(StartUpScenario, AStopRequestWithTheListOpenLeavesTheLogWhole) {
  CarRun run({"/DEBUG"});
  pc::Machine& m = *run.machine;
  m.TakeKey();  // not the Esc: the menu stays
  run.KeyAt(pc::Seconds(1), testing_support::key::kEnter);
  m.scheduler().At(pc::Seconds(30), [&m] { m.RequestStop(255); });
  EXPECT_EQ(run.Run(), 255);
  const std::string& log = run.host.files["obd.log"];
  EXPECT_TRUE(log.starts_with("DEBUG: Response to ATZ command received.\r\n")) << log;
  EXPECT_NE(log.find("Response to \"03\" request is, "), std::string::npos) << log;
  EXPECT_TRUE(log.ends_with("\"\r\n")) << log;
  EXPECT_EQ(m.uart(0).ier(), 0) << "the ELM32x port closed too";
}

}  // namespace
