// The report's sections for an inspection, whole as printed on CAN and on an older bus;
// only what the support bits say a unit has is asked; the verdict, rule by rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/report.h"
#include "report/verdict.h"
#include "support/report_run.h"

namespace {

// Builds the shared run on an example car named by its file. The base has the same name, so the
// tests below get this one unless they write the namespace out.
struct ReportRun : testing_support::ReportRun {
  explicit ReportRun(const std::string& example, std::vector<std::string> args = {})
      : testing_support::ReportRun(std::move(args), testing_support::ExampleCar(example)) {}
};

// From the line that starts with `title` to the end.
std::string From(const std::string& report, const std::string& title) {
  // The newline in front ties the title to the start of a line, so the same words further along a
  // line do not match. A title on the very first line of the report would not be found either.
  size_t at = report.find("\n" + title);
  // The match begins at the newline, so one is added to start at the title. Without a match the
  // result names the title, and the failed comparison then says what was missing.
  return at == std::string::npos ? "(no " + title + ")" : report.substr(at + 1);
}

TEST(ReportInspection, OnCanEverySectionWholeAsPrinted) {
  ReportRun run("full-report.toml");
  // The exit code is 0 although the verdict is no: a car that is not ready is a finding, not a
  // failed run.
  EXPECT_EQ(run.Run(), 0);
  // Compares everything to the end, so a section added after this title shows up here too. The
  // verdict goes by the column since the clear: Catalyst has run in this drive cycle and still
  // counts as not complete. A counter with a denominator of 0 says so in words, while 52 of 120
  // gives 0.43. The failed catalyst test, 0.76172 over a maximum of 0.60156, is not among the
  // verdict's reasons.
  EXPECT_EQ(From(run.host.console, "This drive cycle's"),
            "This drive cycle's monitors (service 01 PID 41), beside those since the clear\n"
            "  7E8 engine                   this drive cycle  since the clear\n"
            "    Misfire                    complete          complete\n"
            "    Fuel system                complete          complete\n"
            "    Comprehensive components   complete          complete\n"
            "    Catalyst                   complete          NOT COMPLETE\n"
            "    Evaporative system         NOT COMPLETE      NOT COMPLETE\n"
            "    Oxygen sensor              complete          complete\n"
            "    Oxygen sensor heater       complete          complete\n"
            "  7E9 transmission: not supported by this car\n"
            "\n"
            "Since the codes were cleared (service 01 PIDs 30, 31, 4E; with the lamp on 21, 4D)\n"
            "  7E8 engine\n"
            "    Warm-ups since the clear       38\n"
            "    Distance since the clear       420 km\n"
            "    Engine time since the clear    570 min\n"
            "    Distance with the lamp on      42 km\n"
            "    Engine time with the lamp on   53 min\n"
            "  7E9 transmission\n"
            "    Warm-ups since the clear       not supported by this car\n"
            "    Distance since the clear       not supported by this car\n"
            "    Engine time since the clear    not supported by this car\n"
            "    Distance with the lamp on      not supported by this car\n"
            "    Engine time with the lamp on   not supported by this car\n"
            "\n"
            "Vehicle information (service 09: calibration, unit's name, in-use counters)\n"
            "  7E8 engine\n"
            "    Calibration ID                 QV4ENG01A7\n"
            "    Calibration ID                 QV4EMI02C1\n"
            "    Calibration verification       1A2B3C4D\n"
            "    Calibration verification       00C0FFEE\n"
            "    Unit's name                    ECM-EngineControl\n"
            "    In-use counters (spark ignition): 410 ignition cycles, general denominator 120\n"
            "      Catalyst bank 1              52 of 120     0.43\n"
            "      Catalyst bank 2              0 of 0        no conditions yet\n"
            "      O2 sensor bank 1             98 of 120     0.82\n"
            "      O2 sensor bank 2             0 of 0        no conditions yet\n"
            "      EGR/VVT                      0 of 0        no conditions yet\n"
            "      Secondary air                0 of 0        no conditions yet\n"
            "      EVAP                         18 of 120     0.15\n"
            "  7E9 transmission\n"
            "    Calibration ID                 QV4TCM11B2\n"
            "    Calibration verification       5EED0042\n"
            "    Unit's name                    not supported by this car\n"
            "    In-use counters                not supported by this car\n"
            "\n"
            "On-board test results (service 06)\n"
            "  7E8 engine, monitor IDs: 01 21 3C A4\n"
            "    O2 sensor bank 1 sensor 1\n"
            "      Rich to lean threshold voltage 449.951 mV    min 400.024, max 500.000  PASS\n"
            "      Rich to lean switch time       72 ms         min 0, max 100            PASS\n"
            "    Catalyst bank 1\n"
            "      Maker's test 80                0.76172       min 0.00000, max 0.60156  FAIL\n"
            "    EVAP (0.020\")\n"
            "      Maker's test 81                -160.00 Pa    min -250.00, max 0.00     PASS\n"
            "    Misfire cylinder 3\n"
            "      Misfires, last ten drives      3 counts      min 0, max 50             PASS\n"
            "  7E9 transmission: not supported by this car\n"
            "\n"
            "Ready for an emissions test: no: the lamp is on (7E8 engine); permanent codes: P0420; 2 monitors not "
            "complete (at most 1 for model year 2023): Catalyst, Evaporative system\n");
}

TEST(ReportInspection, OnAnOlderBusTheOlderFormAndOnlyWhatTheUnitHas) {
  ReportRun run("ready-1999-two-monitors.toml");
  EXPECT_EQ(run.Run(), 0);
  // A distance of 0 km is an answer and is kept apart from not supported. In the older form each
  // test here has one limit: 0.450 V passes under a max of 0.500, and 310 passes over a min of
  // 250. Two open monitors, too many for the CAN car of 2023, are allowed here by the model year.
  EXPECT_EQ(From(run.host.console, "This drive cycle's"),
            "This drive cycle's monitors (service 01 PID 41), beside those since the clear\n"
            "  10 engine: not supported by this car\n"
            "\n"
            "Since the codes were cleared (service 01 PIDs 30, 31, 4E; with the lamp on 21, 4D)\n"
            "  10 engine\n"
            "    Warm-ups since the clear       not supported by this car\n"
            "    Distance since the clear       not supported by this car\n"
            "    Engine time since the clear    not supported by this car\n"
            "    Distance with the lamp on      0 km\n"
            "    Engine time with the lamp on   not supported by this car\n"
            "\n"
            "Vehicle information (service 09: calibration, unit's name, in-use counters)\n"
            "  10 engine\n"
            "    Calibration ID                 QV99ENG0417\n"
            "    Calibration verification       0BADF00D\n"
            "    Unit's name                    not supported by this car\n"
            "    In-use counters                not supported by this car\n"
            "\n"
            "On-board test results (service 06)\n"
            "  10 engine, test IDs (the older form): 01 05 85\n"
            "    Component 11\n"
            "      Rich to lean threshold voltage 0.450 V       max 0.500                 PASS\n"
            "      Rich to lean switch time       0.084 s       max 0.120                 PASS\n"
            "    Component 21\n"
            "      Maker's test 85                310           min 250                   PASS\n"
            "\n"
            "Ready for an emissions test: yes (2 monitors not complete, at most 2 for model year 1999)\n");
  // What the support bits say the unit lacks is never asked.
  // Test 85 is reached through each range's last bit: 06 20, 40, 60, 80.
  for (const char* asked :
       {"01 00", "01 20", "01 21", "09 00", "09 04", "09 06", "06 00", "06 01", "06 05", "06 20", "06 80", "06 85"})
    EXPECT_TRUE(run.Asked(asked)) << asked;
  // Each range's support bits decide what follows: with no bit for 40 in the answer to 01 20,
  // neither 01 40 nor the PIDs behind it, 41, 4D and 4E, are sent. In the same way the test IDs
  // end at the range of 06 80, so 06 A0 is not sent.
  for (const char* never :
       {"01 40", "01 41", "01 30", "01 31", "01 4D", "01 4E", "09 08", "09 0A", "09 0B", "06 02", "06 21", "06 A0"})
    EXPECT_FALSE(run.Asked(never)) << never;
}

// The older cars' laxer rule only on a VIN that reads true: a wrong check digit may be a
// misread VIN, and its year with it.
TEST(ReportInspection, AVinThatDoesNotReadTrueGivesNoModelYear) {
  devices::Scenario car = testing_support::ExampleCar("ready-1999-two-monitors.toml");
  // Pins the VIN that the next line alters by position: if the example car is given another, the
  // test stops here and not at a puzzling verdict.
  ASSERT_EQ(car.car.units.at(0).vin, "1ZVBP52E2XA001999");
  // Index 8 is the ninth character, the check digit. The weighted sum of the other characters is
  // 365, and 365 mod 11 is 2, so the 2 was right and a 7 is not. The tenth character, X for 1999,
  // is left as it was, so the year is lost through the check digit alone.
  car.car.units[0].vin[8] = '7';
  // The shared run is named in full because it takes a car that is already altered; the one in
  // this file takes only a file name.
  testing_support::ReportRun run({}, car);
  run.Run();
  std::string out = run.host.console;
  // Cuts out the last line. The output ends in a newline, so the search starts one character
  // before it and finds the newline that ends the line above. If there is none, npos plus one
  // wraps to 0 and the whole output is compared.
  EXPECT_EQ(out.substr(out.rfind('\n', out.size() - 2) + 1),
            "Ready for an emissions test: no: 2 monitors not complete (at most 1, the model year not known): "
            "Catalyst, Evaporative system\n");
}

TEST(ReportInspection, EachExampleCarsVerdict) {
  struct Case {
    const char* file;
    const char* verdict;
  };
  // With the ignition off, the unread status is the sole reason given; nothing is said of the lamp
  // or of monitors.
  const Case cases[] = {
      {"ready-for-emissions-test.toml", "Ready for an emissions test: yes"},
      {"not-ready-after-clear.toml",
       "Ready for an emissions test: no: 4 monitors not complete (at most 1 for model year 2008): Catalyst, "
       "Evaporative system, Oxygen sensor, Oxygen sensor heater"},
      {"can-ignition-off.toml", "Ready for an emissions test: no: the status could not be read"},
  };
  for (const Case& c : cases) {
    ReportRun run(c.file);
    run.Run();  // the exit code is the program's tests' business
    std::string out = run.host.console;
    EXPECT_EQ(out.substr(out.rfind('\n', out.size() - 2) + 1), std::string(c.verdict) + "\n") << c.file;
  }
}

TEST(Verdicts, TheLampPermanentCodesAndMonitorsByModelYear) {
  struct Case {
    bool status_read;
    // The units whose lamp is on, as text for the line; empty means that none is. The permanent
    // codes work the same way.
    const char* lamp;
    const char* permanent;
    int not_complete;
    int year;
    bool ready;
    const char* line;
  };
  // Two open monitors are allowed for 1996 to 2000 and one from 2001 on: with 2 open, 2000 passes
  // and 2001 fails. Several reasons are joined by semicolons in a fixed order: lamp, permanent
  // codes, monitors. A car that is ready with some monitors open still gets their count and the
  // limit, but not their names.
  const Case cases[] = {
      {true, "", "", 0, 2015, true, "Ready for an emissions test: yes"},
      {true, "", "", 1, 2015, true,
       "Ready for an emissions test: yes (1 monitor not complete, at most 1 for model year 2015)"},
      {true, "", "", 2, 2001, false,
       "Ready for an emissions test: no: 2 monitors not complete (at most 1 for model year 2001): M"},
      {true, "", "", 2, 2000, true,
       "Ready for an emissions test: yes (2 monitors not complete, at most 2 for model year 2000)"},
      {true, "", "", 2, 1996, true,
       "Ready for an emissions test: yes (2 monitors not complete, at most 2 for model year 1996)"},
      {true, "", "", 3, 1998, false,
       "Ready for an emissions test: no: 3 monitors not complete (at most 2 for model year 1998): M"},
      // Not known, or before OBD-II: the stricter rule, and said so.
      {true, "", "", 2, 0, false,
       "Ready for an emissions test: no: 2 monitors not complete (at most 1, the model year not known): M"},
      {true, "", "", 1, 0, true,
       "Ready for an emissions test: yes (1 monitor not complete, at most 1, the model year not known)"},
      {true, "", "", 2, 1994, false,
       "Ready for an emissions test: no: 2 monitors not complete (at most 1, the model year not known): M"},
      {true, "7E8 engine", "", 0, 2015, false, "Ready for an emissions test: no: the lamp is on (7E8 engine)"},
      {true, "", "P0420", 0, 2015, false, "Ready for an emissions test: no: permanent codes: P0420"},
      {true, "10 engine", "P0420 P0171", 3, 1999, false,
       "Ready for an emissions test: no: the lamp is on (10 engine); permanent codes: P0420 P0171; 3 monitors not "
       "complete (at most 2 for model year 1999): M"},
      {false, "", "", 0, 2015, false, "Ready for an emissions test: no: the status could not be read"},
  };
  for (const Case& c : cases) {
    // Filled by position, so the values must keep the order of the fields in VerdictFacts. M takes
    // the place of the open monitors' names and may appear only where they are a reason for a no.
    VerdictFacts facts{c.status_read, c.lamp, c.permanent, c.not_complete, "M", c.year};
    Verdict verdict = Judge(facts);
    EXPECT_EQ(verdict.ready, c.ready) << c.line;
    EXPECT_EQ(VerdictLine(verdict).ToStd(), c.line);
  }
}

}  // namespace
