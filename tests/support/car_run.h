// The whole program against the simulated chip and car, with keys and a watch on what
// the screen showed while it ran.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "devices/elm_device.h"
#include "devices/scenario.h"
#include "support/program_run.h"
#include "support/screen_text.h"

namespace testing_support {

struct CarRun : ProgramRun {
  explicit CarRun(std::vector<std::string> args, const devices::Scenario& car = devices::DemoScenario())
      : ProgramRun(std::move(args)), elm(devices::MakeElmDevice(*machine, car)) {
    machine->uart(0).Plug(elm.get());
  }

  // Every 10 ms of machine time, row `row` of the screen is noted when it changed.
  void WatchRow(int row) {
    watched_row = row;
    Watch();
  }
  // The debug log without the detection records at its start.
  std::string LogAfterDetection() {
    std::string log = host.files["obd.log"];
    size_t at = log.find("  DEBUG: Response to ATE0 command received.\r\n");
    return at == std::string::npos ? log : log.substr(at + 45);
  }
  bool RowSeen(const std::string& text) const {
    for (const std::string& r : rows_seen) {
      if (r.find(text) != std::string::npos) return true;
    }
    return false;
  }

  std::unique_ptr<devices::ElmDevice> elm;
  int watched_row = 0;
  std::vector<std::string> rows_seen;

 private:
  void Watch() {
    std::string row = ScreenRow(*machine, watched_row);
    if (rows_seen.empty() || rows_seen.back() != row) rows_seen.push_back(row);
    machine->scheduler().At(machine->EventTime() + pc::Milliseconds(10), [this] { Watch(); });
  }
};

// A scenario: the demo car with a few TOML lines of faults or units added.
inline devices::Scenario Car(const std::string& toml) {
  devices::Scenario s;
  std::string error;
  if (!devices::ParseScenario(toml, "test.toml", &s, &error)) ADD_FAILURE() << error;
  return s;
}

}  // namespace testing_support
