// quivelan-report whole against the simulated chip and car, as the report's tests run it.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "host/scenario_file.h"
#include "report/report.h"
#include "support/car_run.h"

namespace testing_support {

// An example car of examples/, as a person would name it in QUIVELAN_CAR.
inline devices::Scenario ExampleCar(const std::string& name) {
  devices::Scenario car;
  std::string error;
  if (!host::LoadScenarioFile(std::string(QUIVELAN_SOURCE_DIR) + "/examples/" + name, &car, &error))
    ADD_FAILURE() << error;
  return car;
}

struct ReportRun : CarRun {
  explicit ReportRun(std::vector<std::string> args, const devices::Scenario& car = devices::DemoScenario())
      : CarRun(std::move(args), car) {
    entry = ReportMain;
  }
  std::vector<std::string> Commands() const { return elm->chip().commands(); }
  bool Asked(const std::string& command) const {
    for (const std::string& c : Commands()) {
      if (c == command) return true;
    }
    return false;
  }
};

}  // namespace testing_support
