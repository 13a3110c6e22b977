// quivelan-report whole, start to exit code, on the virtual clock against the simulated
// chip and car: every section on a slow bus and on CAN with two units, each path where
// the car has no such service, the clear, the exit codes.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "host/scenario_file.h"
#include "report/report.h"
#include "support/car_run.h"
#include "support/report_run.h"

namespace {

using testing_support::Car;
using testing_support::CarRun;
using testing_support::ExampleCar;
using testing_support::ReportRun;

// Everything after the line that starts with `title`, to the next empty line.
std::string SectionOf(const std::string& report, const std::string& title) {
  // The leading newline ties the title to the start of a line, so an indented line such as "
  // Status now:" cannot be taken for the section "Status". The title may be just the start of the
  // heading: "Status" finds "Status (service 01 PID 01)". The page's very first line has no
  // newline before it and so cannot be found this way.
  size_t at = report.find("\n" + title);
  // A missing section comes back as a text that no expected section equals, so the comparison
  // fails and names the title it looked for.
  if (at == std::string::npos) return "(no section " + title + ")";
  // The search starts at at + 1 because at itself is the newline before the title. Starting at at
  // would find that one again and leave the heading in the result.
  at = report.find('\n', at + 1) + 1;
  size_t end = report.find("\n\n", at);
  // Adding 1 to end keeps the newline of the section's last line but drops the empty line after
  // it, which is why the expected texts end in one "\n". The last section of a page has no empty
  // line after it, and then the rest of the page is taken.
  return report.substr(at, end == std::string::npos ? std::string::npos : end + 1 - at);
}

// One run is checked three ways: the page, the error output and the full list of commands. A new
// section or a changed word has to be entered here, and a new request in the command list below
// too, where the order counts as well: the status comes before the codes, and AT H0 is last, as it
// undoes AT H1.
TEST(ReportProgram, TheDemoCarOnItsSlowBusWholeAsPrinted) {
  ReportRun run({});
  EXPECT_EQ(run.Run(), 0);
  // The parts of the page must agree with each other. "1 of 7 monitors not complete" counts the
  // single NOT COMPLETE among the seven lines under it, and "4 stored codes" matches the engine's
  // four lines in the section of service 03. The last line gives the lamp and the permanent code
  // as reasons, and does not name the one monitor that is not complete.
  EXPECT_EQ(run.host.console,
            "Quivelan vehicle report, 2026-01-01 12:00:00\n"
            "\n"
            "Adapter\n"
            "  Identity         ELM323 v2.0\n"
            "  Battery voltage  not asked: only an ELM327 has it\n"
            "  Protocol         not asked: only an ELM327 has it\n"
            "\n"
            "Status (service 01 PID 01)\n"
            "  10 engine         lamp ON, 4 stored codes\n"
            "  18 transmission   lamp off, 1 stored code\n"
            "\n"
            "Readiness monitors\n"
            "  10 engine (spark ignition): 1 of 7 monitors not complete\n"
            "    Misfire                    complete\n"
            "    Fuel system                complete\n"
            "    Comprehensive components   complete\n"
            "    Catalyst                   complete\n"
            "    Evaporative system         NOT COMPLETE\n"
            "    Oxygen sensor              complete\n"
            "    Oxygen sensor heater       complete\n"
            "  18 transmission: no monitors\n"
            "\n"
            "Stored codes (service 03)\n"
            "  10 engine         P0301  Cylinder 1 misfire detected\n"
            "  10 engine         P0171  Fuel system too lean (bank 1)\n"
            "  10 engine         P0420  Catalyst system efficiency below threshold (bank 1)\n"
            "  10 engine         P0133  O2 sensor slow response (bank 1 sensor 1)\n"
            "  18 transmission   P0741  Torque converter clutch solenoid performance or stuck off\n"
            "\n"
            "Pending codes (service 07)\n"
            "  10 engine         P0441  Evaporative emission (EVAP) system: incorrect purge flow\n"
            "  18 transmission   none\n"
            "\n"
            "Permanent codes (service 0A)\n"
            "  10 engine         P0420  Catalyst system efficiency below threshold (bank 1)\n"
            "  18 transmission   none\n"
            "\n"
            "Freeze frame (service 02, frame 0)\n"
            "  10 engine, stored by P0301: Cylinder 1 misfire detected\n"
            "    Calculated engine load        30.2 %\n"
            "    Engine coolant temperature    50 C\n"
            "    Short term fuel trim bank 1   3.1 %\n"
            "    Long term fuel trim bank 1    -4.7 %\n"
            "    Engine speed                  800 rpm\n"
            "    Vehicle speed                 30 km/h\n"
            "\n"
            "Vehicle identification number (service 09 PID 02)\n"
            "  10 engine         5ZVDM23E3RA000323\n"
            "    Maker           not in our table\n"
            "    Country         United States (North America)\n"
            "    Model year      2024\n"
            "    Check digit     holds\n"
            "\n"
            "This drive cycle's monitors (service 01 PID 41), beside those since the clear\n"
            "  10 engine: not supported by this car\n"
            "  18 transmission: not supported by this car\n"
            "\n"
            "Since the codes were cleared (service 01 PIDs 30, 31, 4E; with the lamp on 21, 4D)\n"
            "  10 engine\n"
            "    Warm-ups since the clear       not supported by this car\n"
            "    Distance since the clear       not supported by this car\n"
            "    Engine time since the clear    not supported by this car\n"
            "    Distance with the lamp on      0 km\n"
            "    Engine time with the lamp on   not supported by this car\n"
            "  18 transmission\n"
            "    Warm-ups since the clear       not supported by this car\n"
            "    Distance since the clear       not supported by this car\n"
            "    Engine time since the clear    not supported by this car\n"
            "    Distance with the lamp on      not supported by this car\n"
            "    Engine time with the lamp on   not supported by this car\n"
            "\n"
            "Vehicle information (service 09: calibration, unit's name, in-use counters)\n"
            "  10 engine\n"
            "    Calibration ID                 not supported by this car\n"
            "    Calibration verification       not supported by this car\n"
            "    Unit's name                    not supported by this car\n"
            "    In-use counters                not supported by this car\n"
            "  18 transmission: not supported by this car\n"
            "\n"
            "On-board test results (service 06)\n"
            "  10 engine: not supported by this car\n"
            "  18 transmission: not supported by this car\n"
            "\n"
            "Ready for an emissions test: no: the lamp is on (10 engine); permanent codes: P0420\n");
  EXPECT_EQ(run.host.errors, "");
  // The design's chip is asked only what it has; each freeze-frame value the engine said it
  // kept; of the PIDs and services beyond, which the units have, and then only those.
  EXPECT_EQ(run.Commands(),
            (std::vector<std::string>{"ATZ",      "ATE0",     "ATI",      "AT H1",    "01 01",    "03",
                                      "07",       "0A",       "02 00 00", "02 02 00", "02 04 00", "02 05 00",
                                      "02 06 00", "02 07 00", "02 0C 00", "02 0D 00", "09 02",    "01 00",
                                      "01 20",    "01 40",    "01 21",    "09 00",    "06 00",    "AT H0"}));
}

// The virtual clock's time of day is the machine's own invention; the heading takes the
// computer's, as a person pasting the page would expect, and a day past midnight.
TEST(ReportProgram, TheHeadingTellsTheComputersTimeNotTheVirtualClocks) {
  // Both forms of the output are tried, as each writes the date and time in its own way: one
  // heading line on the page, two separate strings in the JSON document.
  for (bool json : {false, true}) {
    ReportRun run(json ? std::vector<std::string>{"--json"} : std::vector<std::string>{});
    // One whole day plus 8 h 15 min 30 s is 86400 + 29730 = 116130 seconds. The date must
    // therefore move from 2026-01-01 to 2026-01-02 while the time reads 08:15:30; a heading that
    // dropped the whole days would still say the first.
    run.host.time_of_day_at_start = pc::Seconds(24 * 3600 + (8 * 60 + 15) * 60 + 30);
    EXPECT_EQ(run.Run(), 0);
    const std::string& out = run.host.console;
    if (json) {
      EXPECT_NE(out.find("\"date\": \"2026-01-02\", \"time\": \"08:15:30\""), std::string::npos) << out;
    } else {
      EXPECT_EQ(out.substr(0, out.find('\n')), "Quivelan vehicle report, 2026-01-02 08:15:30");
    }
  }
}

// The same sections as on the slow bus, but with units known by their CAN response identifiers,
// 7E8 and 7E9, in place of the addresses 10 and 18. An ELM327 also has the voltage and the
// protocol to tell, which the demo car's ELM323 is not asked for.
TEST(ReportProgram, TwoUnitsOnCanEachSectionByUnit) {
  ReportRun run({}, ExampleCar("full-report.toml"));
  EXPECT_EQ(run.Run(), 0);
  const std::string& out = run.host.console;
  EXPECT_EQ(SectionOf(out, "Adapter"),
            "  Identity         ELM327 v1.5\n"
            "  Battery voltage  12.3 V\n"
            "  Protocol         ISO 15765-4 (CAN 11/500), found by the adapter's search\n");
  // The name column is padded so that what follows starts at the same place, column 20, whether
  // the unit is "10" or "7E8". ListedCodes further down relies on that column.
  EXPECT_EQ(SectionOf(out, "Status"),
            "  7E8 engine        lamp ON, 2 stored codes\n"
            "  7E9 transmission  lamp off, 1 stored code\n");
  EXPECT_EQ(SectionOf(out, "Stored codes"),
            "  7E8 engine        P0301  Cylinder 1 misfire detected\n"
            "  7E8 engine        P0420  Catalyst system efficiency below threshold (bank 1)\n"
            "  7E9 transmission  P0741  Torque converter clutch solenoid performance or stuck off\n");
  EXPECT_EQ(SectionOf(out, "Pending codes"),
            "  7E8 engine        P0302  Cylinder 2 misfire detected\n"
            "  7E9 transmission  none\n");
  EXPECT_EQ(SectionOf(out, "Permanent codes"),
            "  7E8 engine        P0420  Catalyst system efficiency below threshold (bank 1)\n"
            "  7E9 transmission  none\n");
  // Only the beginning of the freeze frame is looked for, as the other values follow in the same
  // section.
  EXPECT_NE(
      SectionOf(out, "Freeze frame")
          .find("  7E8 engine, stored by P0301: Cylinder 1 misfire detected\n    Calculated engine load        30.2 %"),
      std::string::npos);
  EXPECT_EQ(SectionOf(out, "Vehicle identification"),
            "  7E8 engine        1HGCV1F33PA000005\n"
            "    Maker           Honda\n"
            "    Country         United States (North America)\n"
            "    Model year      2023\n"
            "    Check digit     holds\n");
  // The voltage before the car is woken; the protocol once the search has found it.
  std::vector<std::string> commands = run.Commands();
  // An assertion that stops the test, because begin() + 7 below would point past the end of a
  // shorter list.
  ASSERT_GE(commands.size(), 7u);
  // AT DPN comes after 01 01 because an adapter set to search has no protocol to name until a
  // first request to the car has made it search. AT H1 has to precede 01 01, or that first answer
  // could not be told by unit.
  EXPECT_EQ(std::vector<std::string>(commands.begin(), commands.begin() + 7),
            (std::vector<std::string>{"ATZ", "ATE0", "ATI", "AT RV", "AT H1", "01 01", "AT DPN"}));
}

// A maker's code says whose it is once the car's VIN names the maker; a generic one is
// the same on every car; the freeze frame's code is described with the same table.
TEST(ReportProgram, CodesDescribedAndTheMakerNamedFromTheVin) {
  // The text ends inside the [[car.unit]] table, so the vin line added in the loop belongs to this
  // unit; a new table heading at the end would take the VIN away from it. P1456 stands in the
  // stored codes, the permanent codes and the freeze frame, while P0455 is there as the code whose
  // text must not change with the maker. The frame's one value, 0C 80, is 3200 quarter turns, or
  // 800 rpm.
  const std::string unit =
      "[chip]\nidentity = \"ELM327 v1.5\"\n[car]\nprotocol = \"CAN 11/500\"\n[[car.unit]]\nname = \"engine\"\n"
      "lamp = true\ncodes = [\"P1456\", \"P0455\"]\npending = [\"U3000\"]\npermanent = [\"P1456\"]\n"
      "freeze = { code = \"P1456\", pids = { \"0C\" = \"0C 80\" } }\n";
  // The two VINs differ only in position 9, the check digit. The weighted sum of the other
  // characters is 267 = 24 * 11 + 3, so "3" holds and "0" does not. Both begin with the same three
  // characters, which shows that it is the check and not the maker's prefix that decides whether
  // Honda is named.
  for (const char* vin : {"1HGCV1F33PA000005", "1HGCV1F30PA000005"}) {
    ReportRun run({}, Car(unit + "vin = \"" + vin + "\"\n"));
    EXPECT_EQ(run.Run(), 0);
    const std::string& out = run.host.console;
    // A VIN that does not read true names no maker.
    std::string maker = vin[8] == '3' ? "Honda" : "the car's maker";
    // The stored codes name a maker that comes from the answer to 09 02, and the demo car's
    // command list has that request after 03, 07 and 0A. The descriptions therefore have to be
    // made once the VIN is in, not as the codes arrive.
    EXPECT_EQ(SectionOf(out, "Stored codes"),
              "  7E8 engine        P1456  Defined by " + maker +
                  "; see the maker's documentation\n"
                  "  7E8 engine        P0455  Evaporative emission (EVAP) system: large leak detected\n")
        << vin;
    // U3000 is neither a generic code with a text nor a maker's code, so the same sentence is
    // expected for both VINs.
    EXPECT_EQ(SectionOf(out, "Pending codes"),
              "  7E8 engine        U3000  Reserved by the standard: no meaning assigned to it when this table was "
              "written\n");
    EXPECT_NE(SectionOf(out, "Freeze frame")
                  .find("  7E8 engine, stored by P1456: Defined by " + maker + "; see the maker's documentation\n"),
              std::string::npos)
        << out;
  }
}

// --describe: no adapter, no car; a word that is no code named, and the others described.
TEST(ReportProgram, DescribeSaysEachCodeWithoutACar) {
  // Three words fail for three reasons: X is not a letter that codes begin with, P12345 has a
  // digit too many, and G is not a hexadecimal digit. One bad word is enough for exit code 2, yet
  // the good ones are still described. The lower-case p0301 is accepted and printed as P0301.
  ReportRun run({"--describe", "p0301", "X12", "P1234", "P12345", "P0G00", "U3000"});
  EXPECT_EQ(run.Run(), 2);
  EXPECT_EQ(run.host.console,
            "P0301  Cylinder 1 misfire detected\n"
            "P1234  Defined by the car's maker; see the maker's documentation\n"
            "U3000  Reserved by the standard: no meaning assigned to it when this table was written\n");
  // The bad words are named in the error output and left out of the console output, which the
  // exact comparison above has already shown.
  for (const char* word : {"\"X12\"", "\"P12345\"", "\"P0G00\""})
    EXPECT_NE(run.host.errors.find(std::string(word) + " is not a trouble code"), std::string::npos) << word;
  // No command at all, not even ATZ: describing must not depend on an adapter being there.
  EXPECT_TRUE(run.Commands().empty());

  // The option stands between two codes on purpose. B1000 after --json must still be read as a
  // code, so the place of the option among the words does not matter. P0741 and B1000 give one
  // example each of the two kinds, "generic" and "maker".
  ReportRun json({"--describe", "P0741", "--json", "B1000"});
  EXPECT_EQ(json.Run(), 0);
  EXPECT_EQ(json.host.console,
            "[\n"
            "  {\"code\": \"P0741\", \"kind\": \"generic\",\n"
            "   \"description\": \"Torque converter clutch solenoid performance or stuck off\"\n"
            "  },\n"
            "  {\"code\": \"B1000\", \"kind\": \"maker\",\n"
            "   \"description\": \"Defined by the car's maker; see the maker's documentation\"\n"
            "  }\n"
            "]\n");
  EXPECT_EQ(json.host.errors, "");

  // Without a single code there is nothing to describe, which counts as a wrong command line: exit
  // code 2 and an empty console.
  ReportRun nothing({"--describe"});
  EXPECT_EQ(nothing.Run(), 2);
  EXPECT_EQ(nothing.host.console, "");
}

// One car from the examples directory with the sections that matter for it. Sections left out are
// not checked, so a case can stay short and still use a whole report.
struct ExampleCase {
  const char* file;
  // The titles go to SectionOf, so the start of a heading is enough. The lines must be the
  // complete section, with the newline of the last line.
  std::vector<std::pair<const char*, const char*>> sections;  // title, its lines
};

// GoogleTest prints a parameter with this operator. With it a failing case is shown by its file
// name instead of as raw bytes.
std::ostream& operator<<(std::ostream& os, const ExampleCase& c) { return os << c.file; }

class ReportExampleTest : public ::testing::TestWithParam<ExampleCase> {};

// Each example must end with exit code 0, also where sections say "not supported by this car": a
// service that the car lacks is an answer, not a failure to read.
TEST_P(ReportExampleTest, SaysWhatTheCarIs) {
  const ExampleCase& c = GetParam();
  ReportRun run({}, ExampleCar(c.file));
  EXPECT_EQ(run.Run(), 0);
  for (const auto& [title, lines] : c.sections) EXPECT_EQ(SectionOf(run.host.console, title), lines) << title;
}

// Codes are listed as the car sends them, not sorted: can-five-codes has P0301 last. "none" means
// that the unit answered without codes, "not supported by this car" that the service is not there.
// In pending-only the VIN's weighted sum is 283 = 25 * 11 + 8, so "8" is due where it has "0"; the
// maker, country and year are shown all the same. The Volkswagen's position 9 holds "Z", which is
// no fault outside North America.
INSTANTIATE_TEST_SUITE_P(
    Examples, ReportExampleTest,
    ::testing::Values(
        ExampleCase{"ready-for-emissions-test.toml",
                    {{"Status", "  7E8 engine        lamp off, 0 stored codes\n"},
                     {"Readiness",
                      "  7E8 engine (spark ignition): all 7 monitors complete\n"
                      "    Misfire                    complete\n"
                      "    Fuel system                complete\n"
                      "    Comprehensive components   complete\n"
                      "    Catalyst                   complete\n"
                      "    Evaporative system         complete\n"
                      "    Oxygen sensor              complete\n"
                      "    Oxygen sensor heater       complete\n"},
                     {"Stored codes", "  7E8 engine        none\n"},
                     {"Permanent codes", "  7E8 engine        none\n"},
                     {"Freeze frame", "  not supported by this car, or none stored\n"},
                     {"Vehicle identification",
                      "  7E8 engine        WVWZZZAUZHW000001\n"
                      "    Maker           Volkswagen\n"
                      "    Country         Germany (Europe)\n"
                      "    Model year      2017\n"
                      "    Check digit     not used outside North America\n"}}},
        ExampleCase{"can-five-codes.toml",
                    {{"Stored codes",
                      "  7E8 engine        P0133  O2 sensor slow response (bank 1 sensor 1)\n"
                      "  7E8 engine        P0201  Injector circuit/open, cylinder 1\n"
                      "  7E8 engine        P0171  Fuel system too lean (bank 1)\n"
                      "  7E8 engine        P0420  Catalyst system efficiency below threshold (bank 1)\n"
                      "  7E8 engine        P0301  Cylinder 1 misfire detected\n"}}},
        ExampleCase{"not-ready-after-clear.toml",
                    {{"Readiness",
                      "  7E8 engine (spark ignition): 4 of 7 monitors not complete\n"
                      "    Misfire                    complete\n"
                      "    Fuel system                complete\n"
                      "    Comprehensive components   complete\n"
                      "    Catalyst                   NOT COMPLETE\n"
                      "    Evaporative system         NOT COMPLETE\n"
                      "    Oxygen sensor              NOT COMPLETE\n"
                      "    Oxygen sensor heater       NOT COMPLETE\n"},
                     {"Stored codes", "  7E8 engine        none\n"}}},
        ExampleCase{"pending-only.toml",
                    {{"Adapter",
                      "  Identity         ELM327 v1.4\n"
                      "  Battery voltage  12.7 V\n"
                      "  Protocol         SAE J1850 VPW, found by the adapter's search\n"},
                     {"Status", "  10 engine         lamp off, 0 stored codes\n"},
                     {"Stored codes", "  10 engine         none\n"},
                     {"Pending codes", "  10 engine         P0171  Fuel system too lean (bank 1)\n"},
                     {"Vehicle identification",
                      "  10 engine         1FAFP4040XF000003\n"
                      "    NOT VALID: its check digit (position 9) is \"0\", where the other characters give \"8\"\n"
                      "    Maker           Ford\n"
                      "    Country         United States (North America)\n"
                      "    Model year      1999\n"
                      "    Check digit     wrong\n"}}},
        ExampleCase{
            "permanent-after-clear.toml",
            {{"Status", "  7E8 engine        lamp off, 0 stored codes\n"},
             {"Stored codes", "  7E8 engine        none\n"},
             {"Permanent codes", "  7E8 engine        P0420  Catalyst system efficiency below threshold (bank 1)\n"}}},
        ExampleCase{"no-vin.toml",
                    {{"Adapter",
                      "  Identity         ELM327 v1.5\n"
                      "  Battery voltage  13.9 V\n"
                      "  Protocol         ISO 14230-4 (KWP FAST), found by the adapter's search\n"},
                     {"Stored codes", "  10 engine         P0135  O2 sensor heater circuit (bank 1 sensor 1)\n"},
                     {"Permanent codes", "  not supported by this car\n"},
                     {"Freeze frame",
                      "  10 engine, stored by P0135: O2 sensor heater circuit (bank 1 sensor 1)\n"
                      "    Calculated engine load        20.0 %\n"
                      "    Engine coolant temperature    72 C\n"
                      "    Engine speed                  1000 rpm\n"
                      "    Vehicle speed                 50 km/h\n"},
                     {"Vehicle identification", "  not supported by this car\n"}}}));

// One disturbance and the section that must tell of it. The cases below fill the fields by
// position, so the order of the fields matters, and exit_code comes last because it has a default
// that most cases rely on being able to leave out.
struct PathCase {
  const char* what;
  std::string toml;  // added to the demo car
  const char* title;
  const char* lines;
  // The default is the code of a complete report, so a case for a service that the car lacks need
  // not name it. A case with "could not be read" must name kReportPartUnread, or the comparison of
  // the exit code fails.
  int exit_code = kReportRead;  // a section that could not be read: kReportPartUnread
};

std::ostream& operator<<(std::ostream& os, const PathCase& c) { return os << c.what; }

class ReportPathTest : public ::testing::TestWithParam<PathCase> {};

// Three things are checked for each path: the exit code, the exact text of the one section, and
// that the page still has its VIN heading. The last one catches a report that gives up at the
// first trouble.
TEST_P(ReportPathTest, SaysItAndGoesOn) {
  const PathCase& c = GetParam();
  ReportRun run({}, Car(c.toml));
  EXPECT_EQ(run.Run(), c.exit_code);
  EXPECT_EQ(SectionOf(run.host.console, c.title), c.lines);
  // Whatever a section said, the report went on to its end.
  EXPECT_NE(run.host.console.find("Vehicle identification number"), std::string::npos);
}

// The text stops inside the transmission's table. A line added to it, such as negative = { "03" =
// 0x22 }, therefore makes the transmission refuse and leaves the engine answering.
const char* const kTwoUnits =
    "[[car.unit]]\nname = \"engine\"\nlamp = true\ncodes = [\"P0301\"]\n"
    "[[car.unit]]\nname = \"transmission\"\naddress = 0x18\ncodes = [\"P0741\"]\n";

// The faults carry no nth, so they meet a repeated request too and asking again does not help.
// Missing services and refusals (0x11, 0x22) leave the exit code at kReportRead; silence, bus
// errors and bad frames change it. The check bytes of the short frames hold: 48 6B 10 47 01 71
// adds up to 17C, low byte 7C, and the VIN's to 1D9, low byte D9. Those two are turned down for
// their length alone, while the damaged frame is turned down for its check byte.
INSTANTIATE_TEST_SUITE_P(
    Paths, ReportPathTest,
    ::testing::Values(
        PathCase{"no unit has service 07", "[[fault]]\nrequest = \"07\"\nkind = \"no_data\"\n", "Pending codes",
                 "  not supported by this car\n"},
        PathCase{"one unit refuses service 0A",
                 "[[car.unit]]\nname = \"engine\"\npermanent = [\"P0420\"]\n"
                 "[[car.unit]]\nname = \"transmission\"\naddress = 0x18\nnegative = { \"0A\" = 0x11 }\n",
                 "Permanent codes",
                 "  10 engine         P0420  Catalyst system efficiency below threshold (bank 1)\n"
                 "  18 transmission   not supported by this car\n"},
        PathCase{"every unit refuses service 09", "[[car.unit]]\nnegative = { \"09\" = 0x11 }\n",
                 "Vehicle identification", "  not supported by this car\n"},
        PathCase{"a unit refuses its codes while the other sends them",
                 std::string(kTwoUnits) + "negative = { \"03\" = 0x22 }\n", "Stored codes",
                 "  10 engine         P0301  Cylinder 1 misfire detected\n"
                 "  18 transmission   not supported by this car\n"},
        PathCase{"no answer in time to 03", "[[fault]]\nrequest = \"03\"\nkind = \"no_answer\"\n", "Stored codes",
                 "  could not be read: No answer from the adapter in time to \"03\".\n", kReportPartUnread},
        PathCase{"a bus error on 0A", "[[fault]]\nrequest = \"0A\"\nkind = \"bus_error\"\n", "Permanent codes",
                 "  could not be read: \"BUS ERROR\". An attempt was made to send a message but the data bus voltage "
                 "did not respond respond  as expected. Check all of your connections, and try again.\n",
                 kReportPartUnread},
        PathCase{"a frame cut short is not read as codes",
                 "[[fault]]\nrequest = \"07\"\nkind = \"reply\"\ntext = \"48 6B 10 47 01 71 7C\"\n", "Pending codes",
                 "  10 engine         could not be read: The unit's answer held a wrong number of bytes; its codes "
                 "are not shown.\n"
                 "  18 transmission   not supported by this car\n",
                 kReportPartUnread},
        // 70 would be the sum: a bit changed on the bus, and P0133 might be another code.
        PathCase{"a frame damaged on the bus is not read as codes",
                 "[[fault]]\nrequest = \"03\"\nkind = \"reply\"\ntext = \"48 6B 10 43 01 33 02 34 00 00 71\"\n",
                 "Stored codes",
                 "  could not be read: The answer to \"03\" could not be read, a frame whose check byte does not hold: "
                 "\"486B104301330234000071\"\n",
                 kReportPartUnread},
        PathCase{"a VIN that is not 17 characters",
                 "[[fault]]\nrequest = \"0902\"\nkind = \"reply\"\ntext = \"48 6B 10 49 02 01 31 32 33 34 D9\"\n",
                 "Vehicle identification",
                 "  10 engine         could not be read: The unit's answer is not a VIN of 17 characters.\n",
                 kReportPartUnread},
        PathCase{"no unit answers its status: the ignition off, not a service the car lacks",
                 "[car]\nignition = false\n", "Status",
                 "  could not be read: \"NO DATA\". There was no response from your vehicle. This can be caused by "
                 "the car's switch being in the off position, a bad OBD-II cable, or a hardware problem in the "
                 "ZidiDodi device.\n",
                 kReportPartUnread},
        PathCase{"the adapter shows no headers", "[[fault]]\nrequest = \"ATH1\"\nkind = \"unknown\"\n", "Status",
                 "  could not be read: The adapter would not show which unit answers (\"AT H1\"); the car was not "
                 "read.\n",
                 kReportPartUnread}));

// The first request finds no bus, and asking on would only repeat the search for each service. The
// later sections then say that they were not asked, instead of each bringing its own error.
TEST(ReportProgram, ACarThatDoesNotAnswerIsAskedNothingMore) {
  ReportRun run({}, ExampleCar("can-ignition-off.toml"));
  EXPECT_EQ(run.Run(), kReportPartUnread);
  EXPECT_EQ(SectionOf(run.host.console, "Status"),
            "  could not be read: \"UNABLE TO CONNECT\". The ELM32x device searched for an OBD-II bus on your vehicle "
            "and found none. Check that the car's switch is in the on position and that the OBD-II cable is seated, "
            "and try again.\n");
  EXPECT_EQ(SectionOf(run.host.console, "Stored codes"), "  Not asked: the car did not answer its status.\n");
  std::vector<std::string> commands = run.Commands();
  // After the status has failed just two commands remain: the protocol is still asked for, and the
  // headers are turned off again. The two places are counted from the end, so the number of tries
  // before them does not matter here.
  EXPECT_EQ(commands[commands.size() - 2], "AT DPN");
  EXPECT_EQ(commands.back(), "AT H0");
  EXPECT_FALSE(run.Asked("03"));
}

// Many codes of one unit on a slow bus: with the headers on they outgrow the 255
// characters the link keeps, so the report asks once more without them.
std::string ExampleText(const std::string& name) {
  // The text is returned, rather than a finished car, so that a test can put other tables before
  // or after it, such as a different chip or a second unit.
  std::ifstream file(std::string(QUIVELAN_SOURCE_DIR) + "/examples/" + name);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// "P0100" on, `count` of them, in hexadecimal (`hex`) or in the decimal-looking
// digits of examples/codes-54.toml.
std::vector<std::string> ManyCodes(int count, bool hex) {
  std::vector<std::string> codes;
  for (int i = 0; i < count; i++) {
    // Room for "P", four digits and the closing zero, with two characters to spare.
    char code[8];
    // The two ways part at the tenth step: with i = 10 the hexadecimal one gives P010A, the
    // decimal one P0110. Of 54 codes the last is P0135 in the first and P0153 in the second. The
    // decimal form has two digits for i, so it gives proper five-character codes up to a count of
    // 100.
    std::snprintf(code, sizeof code, hex ? "P%04X" : "P01%02d", hex ? 0x100 + i : i);
    codes.push_back(code);
  }
  return codes;
}

std::string TomlCodes(const char* key, int count) {
  std::string list = std::string(key) + " = [";
  // A comma is left after the last code, which TOML allows in an array. The codes are the
  // hexadecimal row, so a test compares with ManyCodes(count, true).
  for (const std::string& code : ManyCodes(count, true)) list += "\"" + code + "\", ";
  return list + "]\n";
}

// The codes a section lists, in order; what it says of the rest in `said`.
std::vector<std::string> ListedCodes(const std::string& section, std::string& said) {
  std::vector<std::string> codes;
  std::istringstream lines(section);
  for (std::string line; std::getline(lines, line);) {
    // A code stands in column 20, after two spaces and the padded unit name, and takes five
    // characters. The length is tested first because compare throws when its position lies beyond
    // the end of the string. Only codes that begin with "P0" count as listed; a P1 or U code would
    // land in said.
    if (line.size() > 25 && line.compare(20, 2, "P0") == 0) {
      codes.push_back(line.substr(20, 5));
    } else {
      // Lines are added to what said already holds, so a caller passes an empty string. "none" and
      // "could not be read" end up here, which lets a test demand that nothing but codes was
      // printed.
      said += line + "\n";
    }
  }
  return codes;
}

// The commands from the first request for codes to the freeze frame's first.
std::vector<std::string> CodeRequests(const std::vector<std::string>& commands) {
  // Starting at "03" leaves out the set-up commands, which differ between chips. The freeze
  // frame's first request is kept as the end mark, so the result shows that the report went on
  // after the codes. If 03 was not sent, the list is empty.
  std::vector<std::string> out;
  bool in = false;
  for (const std::string& c : commands) {
    in = in || c == "03";
    if (in) out.push_back(c);
    if (c == "02 00 00") break;
  }
  return out;
}

// Put before another car's text, this changes the chip and the protocol and leaves the units to
// the text that follows.
const char* const kFromKwp = "[chip]\nidentity = \"ELM327 v1.5\"\n[car]\nprotocol = \"KWP FAST\"\n";
// The sequence when an answer is too long: 03 with the headers, the headers off, 03 again, the
// headers on. They have to be on again before 07, or the pending codes could not be told by unit.
// kAskedOnce is the same stretch without the detour.
const std::vector<std::string> kStoredAgain = {"03", "AT H0", "03", "AT H1", "07", "0A", "02 00 00"};
const std::vector<std::string> kAskedOnce = {"03", "07", "0A", "02 00 00"};

// The report keeps an answer line by line, far beyond the 255 characters of the design:
// every code the car sends is read with the headers on, in one asking.
TEST(ReportProgram, CodesOfManyFramesAreReadWithTheHeaders) {
  // A car whose list of codes is long, with what its section must hold and the exact requests it
  // may take. The requests matter as much as the codes: a second asking could give the right list
  // and still be a step back.
  struct LongCase {
    const char* what;
    std::string toml;
    const char* title;
    std::vector<std::string> codes;  // those listed
    std::string said;                // the section's other lines
    std::vector<std::string> requests;
  };
  // The text names no codes and ends inside the unit's table, so the line from TomlCodes that
  // follows it gives this engine its stored, pending or permanent codes.
  const std::string one_engine = "[[car.unit]]\nname = \"engine\"\nlamp = true\nreadiness = [0x07, 0x65, 0x04]\n";
  const std::string transmission = "[[car.unit]]\nname = \"transmission\"\naddress = 0x18\ncodes = [\"P0741\"]\n";
  const std::string can = "[chip]\nidentity = \"ELM327 v1.5\"\n";
  // The transmission's only code goes at the end because the section lists unit by unit, the
  // engine first.
  std::vector<std::string> and_gearbox = ManyCodes(54, false);
  and_gearbox.push_back("P0741");
  // On the slow bus a frame carries three codes, so 54 codes take 18 frames. Each is 11 bytes with
  // its header and check byte, or 22 digits, which makes 396 digits in all, well past 255. On CAN
  // the message has two bytes before the codes: 62 codes make 2 + 124 = 126 bytes, and 63 make the
  // 128 of the last CAN case.
  const LongCase cases[] = {
      {"54 codes on the design's chip", ExampleText("codes-54.toml"), "Stored codes", ManyCodes(54, false), "",
       kAskedOnce},
      {"63 codes on the design's chip", ExampleText("codes-63.toml"), "Stored codes", ManyCodes(63, false), "",
       kAskedOnce},
      {"54 codes on an ELM327, KWP", kFromKwp + ExampleText("codes-54.toml"), "Stored codes", ManyCodes(54, false), "",
       kAskedOnce},
      {"50 codes of one unit on CAN", can + one_engine + TomlCodes("codes", 50), "Stored codes", ManyCodes(50, true),
       "", kAskedOnce},
      {"62 codes of one unit on CAN", can + one_engine + TomlCodes("codes", 62), "Stored codes", ManyCodes(62, true),
       "", kAskedOnce},
      // 128 bytes in one message: one digit more than a message keeps.
      {"63 codes of one unit on CAN", can + one_engine + TomlCodes("codes", 63), "Stored codes", ManyCodes(63, true),
       "", kAskedOnce},
      {"54 pending codes", one_engine + TomlCodes("pending", 54), "Pending codes", ManyCodes(54, true), "", kAskedOnce},
      {"54 permanent codes", one_engine + TomlCodes("permanent", 54), "Permanent codes", ManyCodes(54, true), "",
       kAskedOnce},
      {"54 codes beside a second unit", ExampleText("codes-54.toml") + transmission, "Stored codes", and_gearbox, "",
       kAskedOnce},
  };
  for (const LongCase& c : cases) {
    ReportRun run({}, Car(c.toml));
    // With position 0, rfind only tests whether the string starts with the text. The expected exit
    // code follows from what the section is expected to say, so a case cannot contradict itself.
    const bool unread = c.said.rfind("  could not be read", 0) == 0;
    EXPECT_EQ(run.Run(), unread ? kReportPartUnread : kReportRead) << c.what;
    std::string said;
    // This call also fills said, so it has to come before the check of said below.
    EXPECT_EQ(ListedCodes(SectionOf(run.host.console, c.title), said), c.codes) << c.what;
    // What it says in full where it lists codes (nothing), the start of it where it says why not.
    EXPECT_EQ(c.said.empty() ? said : said.substr(0, c.said.size()), c.said) << c.what;
    // Compared as a whole, order included, so an extra AT H0, a repeated 03 or a changed order of
    // services shows up at once.
    EXPECT_EQ(CodeRequests(run.Commands()), c.requests) << c.what;
    // The headers off at the end only where they were on.
    EXPECT_EQ(run.Commands().back(), "AT H0") << c.what;
  }
}

// A line longer than the link keeps (an adapter run wild, once), of a car with one unit:
// asked again without the headers, as the menus read it.
std::string OneLongLine() {
  std::string line = "48 6B 10";
  // Three header bytes and 150 more make 306 digits, or 458 characters with the spaces, so the
  // line is beyond 255 either way. The fault has nth = 1: the first 03 gets this line, the second
  // the unit's real codes. There is one unit because an answer without headers does not say who
  // sent it.
  for (int i = 0; i < 150; i++) line += " 43";
  return "[[car.unit]]\nname = \"engine\"\nlamp = true\ncodes = [\"P0301\", \"P0171\"]\n"
         "[[fault]]\nrequest = \"03\"\nkind = \"reply\"\nnth = 1\ntext = \"" +
         line + "\"\n";
}

TEST(ReportProgram, AnAnswerLongerThanTheLinkKeepsIsAskedAgainWithoutTheHeaders) {
  ReportRun run({}, Car(OneLongLine()));
  EXPECT_EQ(run.Run(), 0);
  std::string said;
  // The codes come from the second answer, which had no headers, and are still listed under the
  // engine in the usual column. The exit code is 0, as the first failure has been made good.
  EXPECT_EQ(ListedCodes(SectionOf(run.host.console, "Stored codes"), said),
            (std::vector<std::string>{"P0301", "P0171"}));
  EXPECT_EQ(CodeRequests(run.Commands()), kStoredAgain);
}

TEST(ReportProgram, AnAdapterThatWillNotTurnItsHeadersOffOrOnAgainIsSaid) {
  // Refused off: the answer stays one that could not be read, and is not asked again;
  // the headers on again, confirmed, whatever the adapter made of it.
  const std::string long_once = OneLongLine();
  // With nth = 1 only the first AT H0 is refused, the one before the second asking. Without that
  // step a second 03 would bring the headers again, so the report keeps its first failure.
  ReportRun off({}, Car(long_once + "[[fault]]\nrequest = \"ATH0\"\nkind = \"unknown\"\nnth = 1\n"));
  EXPECT_EQ(off.Run(), kReportPartUnread);
  // The first 58 characters end just after "could not be read,". What comes next depends on the
  // long line itself and is left out of the comparison.
  EXPECT_EQ(SectionOf(off.host.console, "Stored codes").substr(0, 58),
            "  could not be read: The answer to \"03\" could not be read,");
  EXPECT_EQ(CodeRequests(off.Commands()), (std::vector<std::string>{"03", "AT H0", "AT H1", "07", "0A", "02 00 00"}));

  // Refused on again: the codes read without them stand; the rest is not asked, as no
  // answer could be told by unit.
  ReportRun on({"--clear", "--yes"}, Car(long_once + "[[fault]]\nrequest = \"ATH1\"\nkind = \"unknown\"\nnth = 2\n"));
  // The refused AT H1 is the second one; the first, before the status, went through. Although
  // --yes was given, the clear is not sent, and the exit code says so rather than reporting a part
  // unread.
  EXPECT_EQ(on.Run(), kReportNotCleared);
  std::string said;
  EXPECT_EQ(ListedCodes(SectionOf(on.host.console, "Stored codes"), said),
            (std::vector<std::string>{"P0301", "P0171"}));
  // One sentence for each section that was given up, kept here without its indent because the
  // status after the clear stands two spaces further in than the others.
  const std::string not_asked = "Not asked: the adapter would not show which unit answers again (\"AT H1\").\n";
  EXPECT_EQ(SectionOf(on.host.console, "Pending codes"), "  " + not_asked);
  EXPECT_EQ(SectionOf(on.host.console, "Vehicle identification"), "  " + not_asked);
  EXPECT_EQ(SectionOf(on.host.console, "Clearing the stored codes"),
            "  " + not_asked + "  Status now:\n    " + not_asked);
  // The last command is the refused AT H1 itself. No AT H0 follows, since the headers are already
  // off from the second asking.
  EXPECT_EQ(on.Commands().back(), "AT H1");
  EXPECT_FALSE(on.Asked("04"));
}

TEST(ReportProgram, NoAdapterIsExitCodeOne) {
  // ProgramRun is used directly, with the program's entry set by hand, since here no chip is to
  // answer. The reason goes to the error output and the console stays empty, so a script that
  // saves the page gets no half of one.
  testing_support::ProgramRun run({});
  run.entry = ReportMain;
  EXPECT_EQ(run.Run(), 1);
  EXPECT_EQ(run.host.errors,
            "  Warning: Timeout during ELM32x detection.\n"
            "quivelan-report: no Elm32x device answered on COM1\n");
  EXPECT_EQ(run.host.console, "");
}

// Its echo stays on, and is dropped: the car is read all the same.
TEST(ReportProgram, AChipThatResetsButDoesNotAnswerAte0KeepsTheDocumentWhole) {
  // The warning about the missing answer belongs in the error output. In the console output it
  // would come before the opening brace, and a JSON reader would refuse the document.
  ReportRun run({"--json"}, Car("[[fault]]\nrequest = \"ATE0\"\nkind = \"no_answer\"\n"));
  EXPECT_EQ(run.Run(), kReportRead);
  EXPECT_EQ(run.host.errors, "  Warning: Timeout during ELM32x detection.\n");
  EXPECT_EQ(run.host.console.substr(0, 2), "{\n");
}

TEST(ReportProgram, AWrongCommandLineIsExitCodeTwoBeforeTheCarIsTouched) {
  struct UsageCase {
    std::vector<std::string> args;
    const char* error;
  };
  // One case each for a word that is no option, an option without its partner, and a question that
  // nobody could answer. Each message ends by pointing to /?, and the texts are compared whole.
  const UsageCase cases[] = {
      {{"--jsn"}, "quivelan-report: unknown option \"--jsn\"; quivelan-report /? lists the options\n"},
      {{"--yes"}, "quivelan-report: --yes goes with --clear; quivelan-report /? lists the options\n"},
      {{"--clear"},
       "quivelan-report: --clear asks first, and nobody can answer without a terminal: add --yes to clear all the "
       "same; quivelan-report /? lists the options\n"},
  };
  for (const UsageCase& c : cases) {
    ReportRun run(c.args);
    EXPECT_EQ(run.Run(), 2) << c.args[0];
    EXPECT_EQ(run.host.errors, c.error);
    // An empty command list shows that the line is judged before the adapter is even reset. For
    // --clear that order matters most, as nothing may reach the car.
    EXPECT_TRUE(run.Commands().empty()) << c.args[0];
    EXPECT_EQ(run.host.console, "");
  }
  // Help that was asked for is no error: it goes to the console with exit code 0, where the cases
  // above use the error output and 2. The adapter is left alone here too.
  ReportRun help({"/?"});
  EXPECT_EQ(help.Run(), 0);
  EXPECT_NE(help.host.console.find(" QUIVELAN-REPORT [--json] [--clear [--yes]] [/COM2] [/?]\n"), std::string::npos);
  EXPECT_TRUE(help.Commands().empty());
}

// --yes stands in for the answer at the terminal. The status is asked for again after the clear,
// so "Status now" shows what the units answer afterwards and not what the clear was expected to
// do.
TEST(ReportProgram, ClearWithoutATerminalNeedsYesAndReadsTheStatusAgain) {
  ReportRun run({"--clear", "--yes"});
  EXPECT_EQ(run.Run(), 0);
  EXPECT_EQ(SectionOf(run.host.console, "Clearing the stored codes"),
            "  the car took the clear\n"
            "  Status now:\n"
            "    10 engine         lamp off, 0 stored codes\n"
            "    18 transmission   lamp off, 0 stored codes\n");
  std::vector<std::string> commands = run.Commands();
  ASSERT_GE(commands.size(), 2u);
  // Counted from the end, the clear, the new status and the headers off are the last three
  // commands. A status asked before 04 would show the old codes under "Status now".
  EXPECT_EQ(commands[commands.size() - 3], "04");
  EXPECT_EQ(commands[commands.size() - 2], "01 01");
  // And the headers off again, as the chip was.
  EXPECT_EQ(commands.back(), "AT H0");
}

TEST(ReportProgram, ARefusedClearIsSaid) {
  // One unit that has a code and answers service 04 with the refusal 0x22. It is given neither
  // name nor address, and the page shows it as 10 engine.
  ReportRun run({"--clear", "--yes"},
                Car("[[car.unit]]\nlamp = true\ncodes = [\"P0301\"]\nnegative = { \"04\" = 0x22 }\n"));
  EXPECT_EQ(run.Run(), kReportNotCleared);
  // The lamp is still on and the code still there. Showing the status after a refusal as well
  // keeps a reader from taking the codes for gone.
  EXPECT_EQ(SectionOf(run.host.console, "Clearing the stored codes"),
            "  could not be read: A unit refused the clear (it may need the engine off and the ignition on).\n"
            "  Status now:\n"
            "    10 engine         lamp ON, 1 stored code\n");
}

TEST(ReportProgram, OnATerminalTheClearIsAskedAndNoUnlessY) {
  struct AskCase {
    uint16_t key;
    bool cleared;
  };
  namespace key = testing_support::key;
  // Both cases of y clear; n, Enter, Esc and an arrow key do not. The question's [y/N] promises
  // that anything but y means no, and a stray key must not erase the codes.
  for (const AskCase& c : {AskCase{'y', true}, AskCase{'Y', true}, AskCase{'n', false}, AskCase{key::kEnter, false},
                           AskCase{key::kEsc, false}, AskCase{key::kUp, false}}) {
    ReportRun run({"--clear"});
    // Both ends are made a terminal, as --clear without --yes is turned down as a wrong command
    // line when nobody can answer the question.
    run.host.input_is_console = true;
    run.host.output_is_console = true;
    // The minute passes on the virtual clock, so the test itself does not wait for it.
    run.KeyAt(pc::Seconds(60), c.key);
    EXPECT_EQ(run.Run(), c.cleared ? kReportRead : kReportNotCleared);
    EXPECT_NE(run.host.console.find("\nClear the stored codes and freeze frames of every unit? [y/N] "),
              std::string::npos);
    // Compared with cleared in both directions: 04 must have gone out after y, and must not have
    // gone out after any other key in the list.
    EXPECT_EQ(run.Asked("04"), c.cleared) << c.key;
    if (!c.cleared) {
      // After a no the status is not read again, as nothing has changed. The reason stands in its
      // place, once for the clear and once, further in, under "Status now".
      EXPECT_EQ(SectionOf(run.host.console, "Clearing the stored codes"),
                "  Not cleared: the question was answered no.\n"
                "  Status now:\n"
                "    Not cleared: the question was answered no.\n");
    }
  }
}

}  // namespace

namespace {

// Adapters as owners have them, and cars that answer badly once: the report reads the
// car all the same, as quivelan does.
TEST(ReportProgram, StubbornAdaptersAndAFirstFailure) {
  // An oddity of the adapter or one passing failure, laid over the demo car. The status is
  // compared whole and the codes in order, so nothing may be lost or read twice on the way.
  struct Case {
    const char* what;
    std::string toml;
    std::string status;  // the status section, whole
    std::vector<std::string> codes;
  };
  // The text ends inside the [chip] table, so lines such as ate0 or noise have to follow it
  // directly. The text in can opens [car] and therefore goes last; placed earlier it would turn
  // the chip's settings into the car's.
  const std::string clone = "[chip]\nidentity = \"ELM327 v1.5\"\n";
  const std::string can = "[car]\nprotocol = \"CAN 11/500\"\n";
  const std::string two_units =
      "  10 engine         lamp ON, 4 stored codes\n  18 transmission   lamp off, 1 stored code\n";
  const std::string two_on_can =
      "  7E8 engine        lamp ON, 4 stored codes\n  7E9 transmission  lamp off, 1 stored code\n";
  const std::vector<std::string> demo = {"P0301", "P0171", "P0420", "P0133", "P0741"};
  // With nth = 1 the fault meets only the first such request, so the second asking finds the car
  // in order.
  auto first = [](const char* request, const char* kind) {
    return std::string("[[fault]]\nrequest = \"") + request + "\"\nnth = 1\nkind = \"" + kind + "\"\n";
  };
  const Case cases[] = {
      {"the echo stays on", clone + "ate0 = \"ignored\"\n", two_units, demo},
      {"the echo stays on, on CAN", clone + "ate0 = \"refused\"\n" + can, two_on_can, demo},
      {"a NUL before each prompt", clone + "noise = \"before_prompt\"\n" + can, two_on_can, demo},
      {"0xFF after each line", clone + "noise = \"after_lines\"\nnoise_byte = 0xFF\n", two_units, demo},
      {"CAN frames unpadded", clone + "padding = false\n" + can, two_on_can, demo},
      {"NO DATA to the first status", first("01 01", "no_data"), two_units, demo},
      {"BUS BUSY to the first status", first("01 01", "bus_busy"), two_units, demo},
      {"garbage to the first status", first("01 01", "garbage"), two_units, demo},
      {"no answer in time to the first status", first("01 01", "no_answer"), two_units, demo},
      {"a bus error to the first request for codes", first("03", "bus_error"), two_units, demo},
  };
  for (const Case& c : cases) {
    ReportRun run({}, Car(c.toml));
    // A failure that was made good by asking again does not count: the exit code is that of a
    // complete report.
    EXPECT_EQ(run.Run(), 0) << c.what;
    EXPECT_EQ(SectionOf(run.host.console, "Status"), c.status) << c.what << "\n" << run.host.console;
    std::string said;
    EXPECT_EQ(ListedCodes(SectionOf(run.host.console, "Stored codes"), said), c.codes) << c.what;
    // Nothing but codes in the section: no "could not be read" beside them from the first try.
    EXPECT_EQ(said, "") << c.what;
    // With the echo left on, the answer to ATI starts with the command itself. Taken as it comes,
    // "ATI" would be printed as the adapter's identity.
    EXPECT_EQ(run.host.console.find("Identity         AT"), std::string::npos) << c.what;
  }
}

// A failure that stays is said once: the readiness comes with the status, and says so.
TEST(ReportProgram, AStatusThatFailsIsSaidOnce) {
  // There is no nth here, so the fault meets the second asking as well and the status stays
  // unread.
  ReportRun run({}, Car("[[fault]]\nrequest = \"01 01\"\nkind = \"no_data\"\n"));
  EXPECT_EQ(run.Run(), kReportPartUnread);
  const std::string& page = run.host.console;
  size_t first = page.find("\"NO DATA\".");
  ASSERT_NE(first, std::string::npos) << page;
  // The sentence may come once more near the end of the page, after the VIN heading, but not in
  // the sections between. If it does not come again, find returns npos, the largest value, and the
  // comparison holds as well.
  EXPECT_GT(page.find("\"NO DATA\".", first + 1), page.find("Vehicle identification number")) << page;
  EXPECT_EQ(SectionOf(page, "Readiness monitors"), "  not read: they come with the status\n");
  // Asked twice, then given up.
  int asked = 0;
  // The comparison counts as 1 or 0, so the sum is the number of times that the status was asked
  // for.
  for (const std::string& c : run.Commands()) asked += c == "01 01";
  EXPECT_EQ(asked, 2);
}

}  // namespace

namespace {

// Behaviours a slip in one line would break, each with the car that shows it.
TEST(ReportProgram, WhatASlipWouldBreak) {
  struct Case {
    const char* what;
    std::string toml;
    std::vector<std::string> args;
    const char* section;  // the start of its title
    std::string holds;    // a line it must have
    std::string never;    // and a text nowhere on the page; "" for none
  };
  // Builds a fault that answers a request with the given text. With nth left at 0 no nth line is
  // written and each asking gets the text; with 2 the first asking is left to another fault, as in
  // the cases that begin with OneLongLine.
  auto reply = [](const char* request, const char* text, int nth = 0) {
    return std::string("[[fault]]\nrequest = \"") + request + "\"\nkind = \"reply\"\ntext = \"" + text + "\"\n" +
           (nth ? "nth = " + std::to_string(nth) + "\n" : "");
  };
  // Nine units on 29-bit CAN, one more than the report keeps.
  std::string nine;
  // From 0x10 to 0x18 is nine units. Each sends 06 41 01 and four zero bytes: a whole status with
  // the lamp off and no codes, so only the number of units is out of the ordinary.
  for (int unit = 0x10; unit <= 0x18; unit++) {
    char line[64];
    // The backslash and n are written as two characters, because the text goes into a TOML string,
    // where they stand for a line break. The first frame gets none before it. The last identifier,
    // 18DAF118, is the one that must not appear on the page.
    std::snprintf(line, sizeof line, "%s18 DA F1 %02X 06 41 01 00 00 00 00 00", unit > 0x10 ? "\\n" : "", unit);
    nine += line;
  }
  // The freeze-frame answers have check bytes that hold (48 6B 10 42 02 adds up to 107, so 07),
  // and only their content is odd. In "43 01 33 01" three bytes follow the 43, a code and a half;
  // P3301 is what reading the pairs one byte late would give. The identity holds a single
  // backslash once TOML has read it, and the document must write it as two.
  const Case cases[] = {
      {"a freeze frame of code 0000 is none stored",
       reply("02 02 00", "48 6B 10 42 02 00 00 00 07"),
       {},
       "Freeze frame",
       "  10 engine: none stored\n",
       "P0000"},
      {"in the document too",
       reply("02 02 00", "48 6B 10 42 02 00 00 00 07"),
       {"--json"},
       "",
       "\"code\": null",
       "P0000"},
      {"a short answer to 02 00 00",
       reply("02 00 00", "48 6B 10 42 00 00 05"),
       {},
       "Freeze frame",
       "  10 engine: could not be read: Not an answer to \"02 00 00\": \"420000\"\n",
       ""},
      {"NO DATA to the clear: no unit cleared",
       "[[fault]]\nrequest = \"04\"\nkind = \"no_data\"\n",
       {"--clear", "--yes"},
       "Clearing the stored codes",
       "  could not be read: No unit answered the clear (NO DATA).\n",
       ""},
      {"asked again without the headers, a wrong number of bytes",
       OneLongLine() + reply("03", "43 01 33 01", 2),
       {},
       "Stored codes",
       "  could not be read: The unit's answer held a wrong number of bytes; its codes are not shown.\n",
       "P3301"},
      {"asked again without the headers, another answer",
       OneLongLine() + reply("03", "7F 03 12", 2),
       {},
       "Stored codes",
       "  could not be read: An answer the report does not know: \"7F0312\"\n",
       ""},
      {"nine units: the ninth said, not written past the table",
       reply("01 01", nine.c_str()),
       {},
       "Status",
       "  more units answered than the report keeps (8); the others are not shown\n",
       "18DAF118"},
      {"a backslash in a string of the document",
       "[chip]\nidentity = \"ELM323 v2.0 a\\\\b\"\n",
       {"--json"},
       "",
       "\"identity\": \"ELM323 v2.0 a\\\\b\"",
       ""},
  };
  for (const Case& c : cases) {
    ReportRun run(c.args, Car(c.toml));
    // The exit code is not compared, as the cases differ in it; here the words on the page count.
    run.Run();
    const std::string& page = run.host.console;
    // An empty title stands for the whole output, which the JSON cases need, as the document has
    // no headings for SectionOf to find.
    std::string part = *c.section ? SectionOf(page, c.section) : page;
    EXPECT_NE(part.find(c.holds), std::string::npos) << c.what << "\n" << page;
    // An empty text would be found at position 0 of any page and fail the check, so it is left
    // out. The search covers the whole page, since a wrong code could also turn up in another
    // section.
    if (!c.never.empty()) {
      EXPECT_EQ(page.find(c.never), std::string::npos) << c.what << "\n" << page;
    }
  }
}

}  // namespace
