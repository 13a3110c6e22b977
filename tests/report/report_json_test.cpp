// quivelan-report --json: one document, checked against docs/report.schema.json by
// Debian's python3-jsonschema, for cars that exercise every kind of section.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "host/scenario_file.h"
#include "report/report.h"
#include "support/car_run.h"
#include "support/subprocess.h"

namespace {

const std::string kSchema = std::string(QUIVELAN_SOURCE_DIR) + "/docs/report.schema.json";

// Each file against the schema, each of its documents (with --clear there are two, one
// after the other); what the validator said, empty when all are valid.
const char* const kValidator = R"(
import json, sys
import jsonschema
schema = json.load(open(sys.argv[1]))
jsonschema.Draft202012Validator.check_schema(schema)
validator = jsonschema.Draft202012Validator(schema)
decoder = json.JSONDecoder()
bad = 0
for name in sys.argv[2:]:
    text = open(name).read()
    at = 0
    while at < len(text):
        document, at = decoder.raw_decode(text, at)
        for e in validator.iter_errors(document):
            print(name + ": /" + "/".join(map(str, e.absolute_path)) + ": " + e.message)
            bad = 1
        while at < len(text) and text[at].isspace():
            at += 1
sys.exit(bad)
)";

struct JsonFile {
  explicit JsonFile(const std::string& text) {
    char name[] = "/tmp/quivelan-report-XXXXXX";
    int fd = ::mkstemp(name);
    path = name;
    if (fd >= 0) ::close(fd);
    std::ofstream(path) << text;
  }
  ~JsonFile() { std::remove(path.c_str()); }
  std::string path;
};

testing_support::ProcessResult Validate(const std::vector<std::string>& files) {
  std::vector<std::string> args = {"-c", kValidator, kSchema};
  args.insert(args.end(), files.begin(), files.end());
  return testing_support::RunProcess("/usr/bin/python3", args, {});
}

// `example` a file of examples/, or else `toml` added to the demo car.
std::string JsonReport(const std::vector<std::string>& args, const std::string& example, const std::string& toml = "",
                       int exit_code = kReportRead) {
  devices::Scenario car = toml.empty() ? devices::DemoScenario() : testing_support::Car(toml);
  std::string error;
  if (!example.empty() &&
      !host::LoadScenarioFile(std::string(QUIVELAN_SOURCE_DIR) + "/examples/" + example, &car, &error)) {
    ADD_FAILURE() << error;
  }
  testing_support::CarRun run(args, car);
  run.entry = ReportMain;
  EXPECT_EQ(run.Run(), exit_code) << example;
  return run.host.console;
}

// A frame line longer than the link keeps.
const char* const kLongLine =
    "48 6B 10 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 "
    "43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 "
    "43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 "
    "43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43 43";

TEST(ReportJson, EveryKindOfSectionKeepsTheSchema) {
  struct Case {
    std::vector<std::string> args;
    const char* example;
    std::vector<const char*> holds;  // members the document must have, as written
    std::string toml = "";           // without an example: added to the demo car
    int exit_code = kReportRead;
  };
  const Case cases[] = {
      {{"--json"},
       "",
       {"\"identity\": \"ELM323 v2.0\", \"elm327\": false", "\"voltage\": {\"status\": \"not asked\"",
        "\"address\": \"10\", \"role\": \"engine\"", "{\"code\": \"P0301\", \"description\":",
        "\"freeze_frame\": {\"status\": \"read\", \"code\": \"P0301\"", "\"vin\": {\"status\": \"not supported\"}",
        // A monitor the unit does not have, and a unit with none: nothing said of them.
        "{\"name\": \"EGR system\", \"supported\": false, \"complete\": null}",
        "{\"name\": \"Misfire\", \"supported\": true, \"complete\": true}",
        "\"ignition\": null, \"supported\": 0, \"not_complete\": 0"}},
      {{"--json"},
       "full-report.toml",
       {"\"volts\": 12.3", "\"number\": 6, \"name\": \"ISO 15765-4 (CAN 11/500)\", \"automatic\": true",
        "\"address\": \"7E9\", \"role\": \"transmission\"", "\"vin\": \"1HGCV1F33PA000005\", \"valid\": true,",
        "\"reason\": null, \"maker\": \"Honda\", \"country\": \"United States\",",
        "\"region\": \"North America\", \"model_years\": [2023], \"check_digit\": \"holds\"}",
        "\"code\": \"P0301\", \"description\": \"Cylinder 1 misfire detected\", \"kind\": \"generic\"",
        "\"code\": \"P0301\", \"description\": \"Cylinder 1 misfire detected\", \"values\": [",
        "{\"pid\": \"0C\", \"name\": \"Engine speed\", \"value\": 800, \"unit\": \"rpm\"}",
        "\"ignition\": \"spark\", \"supported\": 7, \"not_complete\": 2",
        // The sections for an inspection, the failing test, the verdict.
        "\"distance_km\": {\"status\": \"read\", \"value\": 420}",
        "{\"name\": \"Catalyst bank 1\", \"completions\": 52, \"conditions\": 120, \"ratio\": 0.433}",
        "\"cvns\": [\"1A2B3C4D\", \"00C0FFEE\"]",
        "\"scaling\": \"20\", \"value\": 0.76172, \"min\": 0.00000, \"max\": 0.60156, \"unit\": \"\", "
        "\"result\": \"fail\"",
        "\"verdict\": {\"ready\": false, \"model_year\": 2023, \"monitors_allowed\": 1, \"reasons\": ["}},
      {{"--json"},
       "ready-1999-two-monitors.toml",
       {"\"form\": \"older\", \"ids\": [\"01\", \"05\", \"85\"]",
        "\"test_id\": \"85\", \"test\": \"Maker's test 85\", \"scaling\": null, \"value\": 310, \"min\": 250, "
        "\"max\": null",
        "\"verdict\": {\"ready\": true, \"model_year\": 1999, \"monitors_allowed\": 2, \"reasons\": ["}},
      {{"--json"},
       "can-ignition-off.toml",
       {"\"status\": {\"status\": \"failed\", \"message\": \"\\\"UNABLE TO CONNECT\\\"."},
       "",
       kReportPartUnread},
      {{"--json"}, "no-vin.toml", {"\"permanent\": {\"status\": \"not supported\"}"}},
      // A VIN that does not read true, and one from outside North America.
      {{"--json"},
       "pending-only.toml",
       {"\"valid\": false,", "\"reason\": \"its check digit (position 9) is \\\"0\\\", where the other characters give",
        "\"check_digit\": \"wrong\"}"}},
      {{"--json"},
       "ready-for-emissions-test.toml",
       {"\"maker\": \"Volkswagen\", \"country\": \"Germany\",",
        "\"model_years\": [2017], \"check_digit\": \"not used\"}"}},
      // An answer too long to read, quoted in its message: cut, and the document still whole.
      // A line longer than the link keeps; two units: not asked again without the headers.
      {{"--json"},
       "",
       {"\"stored\": {\"status\": \"failed\", \"message\": \"The answer to \\\"03\\\" could not be read, longer "
        "than the adapter's answer can be kept: \\\"486B1043",
        "...\"},"},
       std::string("[[fault]]\nrequest = \"03\"\nkind = \"reply\"\ntext = \"") + kLongLine + "\"\n",
       kReportPartUnread},
      // With one unit, read again without them, and said so.
      {{"--json"},
       "",
       {"\"stored\": {\"status\": \"read\", \"message\": \"Read again with the headers off: with them the answer was "
        "longer than the report can keep.\", \"codes\": [",
        "{\"code\": \"P0171\", \"description\":"},
       std::string("[[car.unit]]\nname = \"engine\"\nlamp = true\ncodes = [\"P0301\", \"P0171\"]\n"
                   "[[fault]]\nrequest = \"03\"\nnth = 1\nkind = \"reply\"\ntext = \"") +
           kLongLine + "\"\n"},
      // Many frames: every code read with the headers on.
      {{"--json"}, "codes-54.toml", {"\"stored\": {\"status\": \"read\", \"codes\": [", "{\"code\": \"P0153\""}},
      {{"--json"}, "codes-63.toml", {"\"stored\": {\"status\": \"read\", \"codes\": [", "{\"code\": \"P0162\""}},
      {{"--json", "--clear", "--yes"},
       "full-report.toml",
       {"\"clear\": {\"status\": \"read\",",
        "{\"address\": \"7E8\", \"status\": \"read\", \"lamp\": false, \"stored_count\": 0}",
        // The car as read, whole, before the clear's own document.
        "  ]\n}\n{\n  \"report\": \"quivelan-report\", \"version\": \"0.96\",\n  \"clear\": {"}},
  };
  std::vector<std::unique_ptr<JsonFile>> files;
  std::vector<std::string> paths;
  for (const Case& c : cases) {
    std::string doc = JsonReport(c.args, c.example, c.toml, c.exit_code);
    ASSERT_EQ(doc.front(), '{') << c.example;
    for (const char* member : c.holds) EXPECT_NE(doc.find(member), std::string::npos) << c.example << ": " << member;
    files.push_back(std::make_unique<JsonFile>(doc));
    paths.push_back(files.back()->path);
  }
  testing_support::ProcessResult valid = Validate(paths);
  EXPECT_EQ(valid.exit_code, 0) << valid.out << valid.err;
  EXPECT_EQ(valid.out, "");

  // The check can fail: a section with a status the schema does not have, a code list
  // missing where the section was read.
  std::string doc = JsonReport({"--json"}, "full-report.toml");
  std::string wrong_status = doc, no_codes = doc;
  wrong_status.replace(wrong_status.find("\"status\": \"read\""), 16, "\"status\": \"fine\"");
  no_codes.replace(no_codes.find("\"codes\": ["), 10, "\"list\": [");
  JsonFile one(wrong_status), other(no_codes);
  testing_support::ProcessResult invalid = Validate({one.path, other.path});
  EXPECT_EQ(invalid.exit_code, 1) << invalid.err;
  EXPECT_NE(invalid.out.find(one.path + ": /adapter/voltage/status: 'fine' is not one of"), std::string::npos)
      << invalid.out;
  EXPECT_NE(invalid.out.find(other.path + ": /units/0/stored"), std::string::npos) << invalid.out;
  // Nor can a valid VIN have a reason against it.
  std::string reasoned = doc;
  reasoned.replace(reasoned.find("\"reason\": null"), 14, "\"reason\": \"x\"");
  JsonFile third(reasoned);
  testing_support::ProcessResult unreasonable = Validate({third.path});
  EXPECT_NE(unreasonable.out.find(third.path + ": /units/0/vin/reason: 'x' is not of type 'null'"), std::string::npos)
      << unreasonable.out;

  // Nor can a monitor the unit does not have read as complete, or a unit without
  // monitors have an ignition.
  std::string demo = JsonReport({"--json"}, "");
  std::string complete = demo, ignition = demo;
  const std::string absent = "\"supported\": false, \"complete\": null";
  complete.replace(complete.find(absent), absent.size(), "\"supported\": false, \"complete\": true");
  const std::string none = "\"ignition\": null, \"supported\": 0";
  ignition.replace(ignition.find(none), none.size(), "\"ignition\": \"spark\", \"supported\": 0");
  JsonFile said_complete(complete), said_ignition(ignition);
  invalid = Validate({said_complete.path, said_ignition.path});
  EXPECT_EQ(invalid.exit_code, 1) << invalid.err;
  EXPECT_NE(invalid.out.find(said_complete.path + ": /units/0/readiness/monitors/"), std::string::npos) << invalid.out;
  EXPECT_NE(invalid.out.find(said_ignition.path + ": /units/1/readiness/ignition"), std::string::npos) << invalid.out;
}

// The freeze frame's values, one to a line, each but the last with its comma: also when
// the last the unit kept is one the report cannot decode and leaves out.
TEST(ReportJson, FreezeValuesOneToALineTheLastWithoutComma) {
  testing_support::CarRun run({"--json"}, testing_support::Car("[[car.unit]]\nlamp = true\ncodes = [\"P0301\"]\n"
                                                               "freeze = { code = \"P0301\", pids = { \"05\" = [0x5A], "
                                                               "\"0C\" = \"0C 80\", \"13\" = [0x03] } }\n"));
  run.entry = ReportMain;
  EXPECT_EQ(run.Run(), 0);
  const std::string& doc = run.host.console;
  EXPECT_NE(
      doc.find("\"values\": [\n"
               "        {\"pid\": \"05\", \"name\": \"Engine coolant temperature\", \"value\": 50, \"unit\": \"C\"},\n"
               "        {\"pid\": \"0C\", \"name\": \"Engine speed\", \"value\": 800, \"unit\": \"rpm\"}\n"
               "      ]},\n"),
      std::string::npos)
      << doc;
  JsonFile file(doc);
  testing_support::ProcessResult valid = Validate({file.path});
  EXPECT_EQ(valid.exit_code, 0) << valid.out << valid.err;
}

}  // namespace
