// quivelan-live, the whole program on the virtual clock: the log as CSV and as JSON,
// --for, the table, the ways out with the log whole, a PID the car has not, a word that
// is no PID, a lost adapter and the older buses.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "host/scenario_file.h"
#include "live/live.h"
#include "live/poll.h"
#include "support/car_run.h"
#include "support/screen_text.h"

namespace {

using testing_support::CarRun;

// Runs LiveMain against a simulated car and judges it from outside: by exit code, by the text left
// in host.console, host.errors and host.files, by the commands the adapter's chip received and by
// the rows of the screen. A test builds a CarRun from arguments and a scenario, sets entry, books
// what shall happen later, and then calls Run, which returns when the program has ended. This
// scenario is the example drive, while a CarRun given none plays the demo car. The helpers below
// take the logs apart again.
devices::Scenario Drive() {
  devices::Scenario car;
  std::string error;
  EXPECT_TRUE(host::LoadScenarioFile(std::string(QUIVELAN_SOURCE_DIR) + "/examples/drive.toml", &car, &error)) << error;
  return car;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::stringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// Fields of a CSV line whose quoted fields hold no quote.
size_t FieldCount(const std::string& line) {
  // Commas separate fields, so a line has one more field than bare commas: 0.10,800,"open loop,
  // not yet warm" has three commas, one of them inside quotes, which makes 2 + 1 = 3 fields.
  size_t count = 1;
  bool quoted = false;
  for (char c : line) {
    if (c == '"') quoted = !quoted;
    if (c == ',' && !quoted) count++;
  }
  return count;
}

// Every row of a CSV log whole: as many fields as the header, the times rising.
void ExpectWholeLog(const std::string& log, size_t at_least_rows) {
  // An ASSERT here leaves this helper but not the test that called it. The empty log has to be
  // ruled out first, since back() on an empty string is undefined.
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), '\n') << "the last row cut";
  std::vector<std::string> lines = Lines(log);
  ASSERT_GE(lines.size(), at_least_rows + 1) << log;
  EXPECT_EQ(lines[0].rfind("time (s),", 0), 0u) << lines[0];
  double last = -1;
  for (size_t i = 1; i < lines.size(); i++) {
    EXPECT_EQ(FieldCount(lines[i]), FieldCount(lines[0])) << lines[i];
    // stod stops at the first comma and so reads the time column. Starting from -1 lets the first
    // row be at 0, and a repeated time fails as well as a falling one.
    double t = std::stod(lines[i]);
    EXPECT_GT(t, last) << lines[i];
    last = t;
  }
}

// The name must match with its unit, as in "rpm (rpm)". The result counts from 0, the time column,
// and is -1 for a name the header has not.
int Column(const std::string& header, const std::string& name) {
  std::vector<std::string> fields;
  std::stringstream in(header);
  std::string field;
  for (int i = 0; std::getline(in, field, ','); i++) {
    if (field == name) return i;
  }
  return -1;
}

// Quotes are not looked at, so a column is found reliably only to the left of a quoted value with
// a comma in it. In the drive log rpm is column 1 and coolant column 3, both before fuelsys1 at 4.
// A column past the end gives the same empty string as a value not answered.
std::string Field(const std::string& line, int column) {
  std::stringstream in(line);
  std::string field;
  for (int i = 0; std::getline(in, field, ','); i++) {
    if (i == column) return field;
  }
  return "";
}

TEST(LiveProgram, WithoutATerminalACsvLogForTheTimeAsked) {
  CarRun run({"--pids", "rpm,speed,coolant,fuelsys1,o2b1s1", "--for", "30"}, Drive());
  run.entry = LiveMain;
  ASSERT_EQ(run.Run(), 0) << run.host.errors;
  std::vector<std::string> lines = Lines(run.host.console);
  ASSERT_GT(lines.size(), 30u);
  // Five PIDs give seven value columns, because fuelsys1 and o2b1s1 each bring a second value with
  // them.
  EXPECT_EQ(lines[0], "time (s),rpm (rpm),speed (km/h),coolant (C),fuelsys1,fuelsys2,o2b1s1 (V),o2b1s1trim (%)");
  ExpectWholeLog(run.host.console, 30);
  // The time asked for, and not much more: the last row is the first past it.
  double last = std::stod(lines.back());
  EXPECT_GE(last, 30);
  EXPECT_LT(last, 31);
  // The engine runs: a cold start, coolant rising, the fuel system open loop while cold.
  int rpm = Column(lines[0], "rpm (rpm)"), coolant = Column(lines[0], "coolant (C)");
  EXPECT_GT(std::stoi(Field(lines[1], rpm)), 600);
  EXPECT_GE(std::stoi(Field(lines.back(), coolant)), std::stoi(Field(lines[1], coolant)));
  EXPECT_NE(lines[1].find("\"open loop, not yet warm\""), std::string::npos) << lines[1];
  EXPECT_EQ(run.host.errors, "");
}

TEST(LiveProgram, JsonLinesAndImperialUnits) {
  CarRun run({"--json", "--imperial", "--pids", "speed,coolant", "--for", "2"}, Drive());
  run.entry = LiveMain;
  ASSERT_EQ(run.Run(), 0) << run.host.errors;
  std::vector<std::string> lines = Lines(run.host.console);
  ASSERT_GT(lines.size(), 3u);
  for (const std::string& line : lines) {
    EXPECT_EQ(line.rfind("{\"time\": ", 0), 0u) << line;
    // A speed of 0 is the same in km/h and mph, so the coolant has to prove the units.
    EXPECT_NE(line.find(", \"speed\": 0, \"coolant\": "), std::string::npos) << line;
    EXPECT_EQ(line.back(), '}') << line;
  }
  // 15-16 C at the cold start is 59-61 F.
  int fahrenheit = std::stoi(lines[0].substr(lines[0].find("\"coolant\": ") + 11));
  // A temperature left in Celsius would be 15 or 16 and fall below this bound.
  EXPECT_GE(fahrenheit, 59) << lines[0];
  EXPECT_LE(fahrenheit, 61) << lines[0];
}

TEST(LiveProgram, APidTheCarHasNotIsSaidOnceAndTheOthersGoOn) {
  CarRun run({"--pids", "speed,purge,rpm", "--for", "3"}, Drive());
  run.entry = LiveMain;
  ASSERT_EQ(run.Run(), 0) << run.host.errors;
  // Comparing the whole text, not searching it, is what proves the message comes once although the
  // polling goes on for 3 seconds.
  EXPECT_EQ(run.host.errors, "quivelan-live: the car has no PID 2E (purge); the others are read\n");
  EXPECT_EQ(Lines(run.host.console)[0], "time (s),speed (km/h),rpm (rpm)");
}

TEST(LiveProgram, AWordThatIsNoPidIsNamedAndTheUsageExitCode) {
  // An unknown name, an empty word between two commas, and a hex number larger than one byte.
  for (const char* list : {"rpm,bogus", "rpm,,speed", "1FF"}) {
    CarRun run({"--pids", list}, Drive());
    run.entry = LiveMain;
    EXPECT_EQ(run.Run(), 2) << list;
    EXPECT_EQ(run.host.errors.rfind("quivelan-live: \"", 0), 0u) << run.host.errors;
    EXPECT_NE(run.host.errors.find("is no PID"), std::string::npos) << run.host.errors;
    // The list is refused before a header is written, so a redirected log stays empty.
    EXPECT_EQ(run.host.console, "");
  }
  CarRun bogus({"--pids", "rpm,bogus"}, Drive());
  bogus.entry = LiveMain;
  bogus.Run();
  EXPECT_NE(bogus.host.errors.find("\"bogus\""), std::string::npos) << bogus.host.errors;
  CarRun bad_time({"--for", "soon"}, Drive());
  bad_time.entry = LiveMain;
  EXPECT_EQ(bad_time.Run(), 2);
}

TEST(LiveProgram, TheListNamesEachValueItsUnitAndTheUnitThatAnswers) {
  CarRun run({"--list"}, Drive());
  run.entry = LiveMain;
  ASSERT_EQ(run.Run(), 0) << run.host.errors;
  const std::string& out = run.host.console;
  EXPECT_NE(out.find("0C  rpm         Engine speed"), std::string::npos) << out;
  EXPECT_NE(out.find("rpm  7E8\n"), std::string::npos) << out;
  EXPECT_NE(out.find("14  o2b1s1trim  O2 sensor trim bank 1 sensor 1"), std::string::npos) << out;
  EXPECT_EQ(out.find("2E  purge"), std::string::npos) << out;
  EXPECT_GE(Lines(out).size(), 25u);
}

TEST(LiveProgram, CanAsksSeveralPidsARequestTheOlderBusesOne) {
  CarRun can({"--pids", "rpm,speed,load,coolant,intake,throttle,maf", "--for", "2"}, Drive());
  can.entry = LiveMain;
  ASSERT_EQ(can.Run(), 0) << can.host.errors;
  const std::vector<std::string>& sent = can.elm->chip().commands();
  // Mode 01, then six PIDs in the order asked for, then a 1 for the number of answers to wait for.
  // Six is the most a CAN request carries, so the seventh, maf (PID 10), goes out on its own as
  // 01, 10, 1.
  EXPECT_NE(std::find(sent.begin(), sent.end(), "010C0D04050F111"), sent.end());
  EXPECT_NE(std::find(sent.begin(), sent.end(), "01101"), sent.end());
  ExpectWholeLog(can.host.console, 10);
  // The demo car: ISO 9141, an ELM323: one PID a request, without a count.
  CarRun slow({"--pids", "rpm,speed", "--for", "5"});
  slow.entry = LiveMain;
  ASSERT_EQ(slow.Run(), 0) << slow.host.errors;
  EXPECT_EQ(slow.host.errors, "") << "found at 9600 baud without a word";
  const std::vector<std::string>& slow_sent = slow.elm->chip().commands();
  EXPECT_NE(std::find(slow_sent.begin(), slow_sent.end(), "010C"), slow_sent.end());
  EXPECT_NE(std::find(slow_sent.begin(), slow_sent.end(), "010D"), slow_sent.end());
  EXPECT_EQ(std::find(slow_sent.begin(), slow_sent.end(), "010C0D"), slow_sent.end());
  ExpectWholeLog(slow.host.console, 5);
  std::vector<std::string> lines = Lines(slow.host.console);
  // Column 1 is rpm: even the last row on the slow bus has a value in it.
  EXPECT_FALSE(Field(lines.back(), 1).empty()) << lines.back();
}

TEST(LiveProgram, ALostAdapterIsSaidAfterARetryAndTheLogIsKeptWhole) {
  CarRun run({"--csv", "drive.csv", "--for", "60"}, Drive());
  run.entry = LiveMain;
  // This must be booked before Run, which does not return until the program ends. Twelve seconds
  // leave time for connecting and some rounds, and are well short of the 60 asked for.
  run.machine->scheduler().At(pc::Seconds(12), [&] { run.machine->uart(0).Plug(nullptr); });
  EXPECT_EQ(run.Run(), 1);
  // The match ends after the mode because the PIDs in the request depend on where in a round the
  // adapter went.
  EXPECT_NE(run.host.errors.find("quivelan-live: the adapter did not answer \"01"), std::string::npos)
      << run.host.errors;
  EXPECT_NE(run.host.errors.find("twice: it stalled or is gone; the log holds every round read until then"),
            std::string::npos)
      << run.host.errors;
  ExpectWholeLog(run.host.files["drive.csv"], 5);
}

TEST(LiveProgram, AStopSignalLeavesEveryRowWhole) {
  // Stops at moments all over a round, some in the middle of a row's writing.
  for (int ms : {7000, 7013, 7031, 7057, 7100, 7203}) {
    CarRun run({"--csv", "drive.csv"}, Drive());
    run.entry = LiveMain;
    // Without --for nothing else ends this run. 128 + 15 is the exit code a shell reports for
    // SIGTERM, and it has to come back from Run unchanged.
    run.machine->scheduler().At(pc::Milliseconds(ms), [&] { run.machine->RequestStop(128 + 15); });
    EXPECT_EQ(run.Run(), 128 + 15) << ms;
    ExpectWholeLog(run.host.files["drive.csv"], 3);
  }
}

TEST(LiveProgram, OnATerminalTheTableAndQEndsIt) {
  CarRun run({"--csv", "drive.csv", "--pids", "rpm,speed,coolant,o2b1s1"}, Drive());
  run.entry = LiveMain;
  // With a console for input the program shows the table and takes keys. The q at 40 seconds is
  // what ends it, as no --for is given.
  run.host.input_is_console = true;
  run.KeyAt(pc::Seconds(40), 'q');
  ASSERT_EQ(run.Run(), 0) << run.host.errors;
  EXPECT_NE(testing_support::ScreenRow(*run.machine, 1).find("Quivelan live  ELM327 v1.5, ISO 15765-4 (CAN 11/500)"),
            std::string::npos)
      << testing_support::ScreenRow(*run.machine, 1);
  std::string rpm = testing_support::ScreenRow(*run.machine, 3);
  EXPECT_EQ(rpm.rfind("Engine speed", 0), 0u) << rpm;
  EXPECT_NE(rpm.find(" rpm "), std::string::npos) << rpm;
  // Values start at row 3, and o2b1s1 fills two rows: rpm 3, speed 4, coolant 5, the sensor's
  // voltage 6 and its trim 7.
  EXPECT_NE(testing_support::ScreenRow(*run.machine, 7).find("O2 sensor trim bank 1 sensor "), std::string::npos)
      << testing_support::ScreenRow(*run.machine, 6) << "\n"
      << testing_support::ScreenRow(*run.machine, 7);
  EXPECT_NE(testing_support::ScreenRow(*run.machine, 25).find("values/s"), std::string::npos)
      << testing_support::ScreenRow(*run.machine, 25);
  EXPECT_EQ(run.host.console, "") << "the log goes to its file, the table to the screen";
  ExpectWholeLog(run.host.files["drive.csv"], 100);
}

}  // namespace
