/*
 * Plugs a simulated ELM32x interface chip with a simulated car behind it into the test machine's
 * serial port, sends it lines as a PC would, and compares the answers down to the last carriage
 * return. Most behaviour is held in tables: one parameterised test plugs in a case's scenario,
 * sends its preparing commands and checks the answer to a final one. The separate tests after the
 * tables cover what one answer cannot show: how long it takes, what the chip logs, what a clear
 * leaves in the units, and what a character typed during a request does. Earlier commands matter
 * throughout, since echo, headers and a bus already found last until a reset.
 */
#include "devices/elm_chip.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "devices/elm_fixture.h"

namespace {

using devices::Protocol;
using devices::Scenario;
using testing_support::ElmTest;
using testing_support::Visible;

// A null identity keeps the demo chip, which names itself "ELM323 v2.0". So
// DemoOn(Protocol::kCan11x500) is an ELM323 on CAN and answers a first request at once, while the
// same call with "ELM327 v1.5" gives a chip that prints "SEARCHING..." first.
Scenario DemoOn(Protocol p, const char* identity = nullptr) {
  Scenario s = devices::DemoScenario();
  s.car.protocol = p;
  if (identity) s.chip.identity = identity;
  return s;
}

// One row of the tables. The scenario is held by value, so a row may change its copy of the demo
// car without touching the other rows.
struct ExchangeCase {
  const char* what;
  Scenario scenario;
  // The order counts. "ATE0" goes first so that the checked answer starts with the chip's own
  // text, and "01 01" uses up the "BUS INIT" or "SEARCHING..." line that a first request to the
  // car brings.
  std::vector<const char*> before;  // sent first, answers not checked
  // Without the carriage return, which Exchange adds. An empty string therefore sends a bare
  // carriage return, which the chip takes as "repeat the last request".
  const char* command;
  // A std::string and not a C string, because an answer may hold a NUL. The row with a NUL before
  // the prompt gives its length for that reason: 17 characters of hexadecimal, two carriage
  // returns, the NUL and the prompt make 21, and a C string would end after 19.
  std::string answer;
};

// GoogleTest finds this by argument-dependent lookup when it prints a row's parameter, so it has
// to stay in the namespace of ExchangeCase; without it a failure would show raw bytes. The row
// "echo off" prints as: echo off: after {"ATE0" } "ATI" -> "ELM323 v2.0\r\r>".
std::ostream& operator<<(std::ostream& os, const ExchangeCase& c) {
  os << c.what << ": after {";
  for (const char* b : c.before) os << '"' << b << "\" ";
  return os << "} \"" << c.command << "\" -> \"" << Visible(c.answer) << '"';
}

// Joins the serial fixture, which the TEST_F tests further down use without parameters, to a table
// row as parameter. The instantiations below run the same body, so each needs a prefix of its own.
class ElmExchangeTest : public ElmTest, public ::testing::WithParamInterface<ExchangeCase> {};

// GoogleTest builds a new fixture object for each row, so echo, headers or cleared codes left by
// one row do not reach the next.
TEST_P(ElmExchangeTest, AnswerByteForByte) {
  const ExchangeCase& c = GetParam();
  Plug(c.scenario);
  // Each command is sent and its answer taken before the next goes out. Sent in one burst, the
  // later lines would arrive while the chip is busy, where an ELM323 ignores them and an ELM327
  // stops the request.
  for (const char* b : c.before) Exchange(b);
  // Both sides go through Visible, which writes a carriage return as a backslash and an r, so a
  // difference in line ends can be read in the failure message.
  EXPECT_EQ(Visible(Exchange(c.command)), Visible(c.answer));
}

// How to read the status answer "41 01 84 07 65 04": 41 is 0x40 plus the service, 84 is the lamp
// bit 0x80 plus four codes. Unit 18 gives 01, one code and no lamp. With headers the last byte is
// the low byte of the sum: 48+6B+10+41+01+84+07+65+04 is 0x1F9, so F9. On CAN the four codes take
// 43, a count and eight bytes, ten in all, hence the length line "00A".
const Scenario kDemo = devices::DemoScenario();
// Built by a lambda called on the spot, so that the scenario can be const and still differ from
// the demo in one field.
const Scenario kOff = [] {
  Scenario s = devices::DemoScenario();
  // Silences the car but not the chip: requests end in "NO DATA", while AT commands such as ATIGN
  // are still answered.
  s.car.ignition = false;
  return s;
}();

// The demo car: engine unit 10 with the lamp on and P0301 P0171 P0420 P0133, unit 18
// with P0741, on ISO 9141-2.
INSTANTIATE_TEST_SUITE_P(
    Commands, ElmExchangeTest,
    ::testing::Values(
        ExchangeCase{"echo is on from power-up", kDemo, {}, "ATI", "ATI\rELM323 v2.0\r\r>"},
        ExchangeCase{"reset answers with the identification", kDemo, {}, "ATZ", "ATZ\r\r\rELM323 v2.0\r\r>"},
        ExchangeCase{"ATE0 is echoed, then no more", kDemo, {}, "ATE0", "ATE0\rOK\r\r>"},
        ExchangeCase{"echo off", kDemo, {"ATE0"}, "ATI", "ELM323 v2.0\r\r>"},
        ExchangeCase{"echo back on", kDemo, {"ATE0", "ATE1"}, "ATI", "ATI\rELM323 v2.0\r\r>"},
        ExchangeCase{"reset turns echo back on", kDemo, {"ATE0", "ATZ"}, "ATI", "ATI\rELM323 v2.0\r\r>"},
        ExchangeCase{"reset with echo off", kDemo, {"ATE0"}, "ATZ", "\r\rELM323 v2.0\r\r>"},
        ExchangeCase{"line feeds, echo too", kDemo, {"ATL1"}, "ATI", "ATI\r\nELM323 v2.0\r\n\r\n>"},
        ExchangeCase{"line feeds off again", kDemo, {"ATE0", "ATL1", "ATL0"}, "ATI", "ELM323 v2.0\r\r>"},
        ExchangeCase{"reset ends line feeds", kDemo, {"ATL1", "ATZ", "ATE0"}, "ATI", "ELM323 v2.0\r\r>"},
        ExchangeCase{"blanks and case do not matter", kDemo, {"ATE0"}, "a t i", "ELM323 v2.0\r\r>"},
        ExchangeCase{"description", kDemo, {"ATE0"}, "AT@1", "OBDII to RS232 Interpreter\r\r>"},
        ExchangeCase{"battery voltage", kDemo, {"ATE0"}, "AT RV", "12.6V\r\r>"},
        ExchangeCase{"warm start", kDemo, {"ATE0"}, "ATWS", "\r\rELM323 v2.0\r\r>"},
        ExchangeCase{"defaults", kDemo, {"ATE0"}, "ATD", "OK\r\r>"},
        ExchangeCase{"adaptive timing", kDemo, {"ATE0"}, "ATAT1", "OK\r\r>"},
        ExchangeCase{"time-out", kDemo, {"ATE0"}, "ATST 32", "OK\r\r>"},
        ExchangeCase{"memory off", kDemo, {"ATE0"}, "ATM0", "OK\r\r>"},
        ExchangeCase{"CAN auto formatting", kDemo, {"ATE0"}, "ATCAF1", "OK\r\r>"},
        ExchangeCase{"header bytes", kDemo, {"ATE0"}, "AT SH 68 6A F1", "OK\r\r>"},
        ExchangeCase{"unknown AT command", kDemo, {"ATE0"}, "ATXYZ", "?\r\r>"},
        ExchangeCase{"a flag needs 0 or 1", kDemo, {"ATE0"}, "ATE2", "?\r\r>"},
        ExchangeCase{"odd hexadecimal digits", kDemo, {"ATE0"}, "01 0", "?\r\r>"},
        ExchangeCase{"not hexadecimal", kDemo, {"ATE0"}, "HELLO", "?\r\r>"},
        ExchangeCase{"a request too long for the bus", kDemo, {"ATE0"}, "01 02 03 04 05 06 07 08", "?\r\r>"},
        ExchangeCase{"protocol before the bus is up", kDemo, {"ATE0"}, "ATDP", "AUTO\r\r>"},
        ExchangeCase{"protocol found automatically", kDemo, {"ATE0", "01 01"}, "ATDP", "AUTO, ISO 9141-2\r\r>"},
        ExchangeCase{"protocol number found", kDemo, {"ATE0", "01 01"}, "ATDPN", "A3\r\r>"},
        ExchangeCase{"protocol set", kDemo, {"ATE0", "ATSP5"}, "ATDP", "ISO 14230-4 (KWP FAST)\r\r>"},
        ExchangeCase{"protocol set, by number", kDemo, {"ATE0", "ATSP5"}, "ATDPN", "5\r\r>"},
        ExchangeCase{"no such protocol", kDemo, {"ATE0"}, "ATSP D", "?\r\r>"},
        ExchangeCase{"BUS INIT before the first answer",
                     kDemo,
                     {"ATE0"},
                     "01 01",
                     "BUS INIT: ...OK\r41 01 84 07 65 04\r41 01 01 00 00 00\r\r>"},
        ExchangeCase{
            "status, a line per unit", kDemo, {"ATE0", "01 01"}, "01 01", "41 01 84 07 65 04\r41 01 01 00 00 00\r\r>"},
        ExchangeCase{"an empty line repeats the request",
                     kDemo,
                     {"ATE0", "01 01"},
                     "",
                     "41 01 84 07 65 04\r41 01 01 00 00 00\r\r>"},
        ExchangeCase{"codes: frames of three, filled, per unit",
                     kDemo,
                     {"ATE0", "01 01"},
                     "03",
                     "43 03 01 01 71 04 20\r43 01 33 00 00 00 00\r43 07 41 00 00 00 00\r\r>"},
        ExchangeCase{"headers and checksum",
                     kDemo,
                     {"ATE0", "01 01", "ATH1"},
                     "01 01",
                     "48 6B 10 41 01 84 07 65 04 F9\r48 6B 18 41 01 01 00 00 00 0E\r\r>"},
        ExchangeCase{"headers on the code frames",
                     kDemo,
                     {"ATE0", "01 01", "ATH1"},
                     "03",
                     "48 6B 10 43 03 01 01 71 04 20 A0\r48 6B 10 43 01 33 00 00 00 00 3A\r"
                     "48 6B 18 43 07 41 00 00 00 00 56\r\r>"},
        ExchangeCase{"no blanks", kDemo, {"ATE0", "01 01", "ATS0"}, "01 01", "410184076504\r410101000000\r\r>"},
        ExchangeCase{"no blanks, headers",
                     kDemo,
                     {"ATE0", "01 01", "ATS0", "ATH1"},
                     "01 01",
                     "486B10410184076504F9\r486B184101010000000E\r\r>"},
        ExchangeCase{"supported PIDs", kDemo, {"ATE0", "01 01"}, "01 00", "41 00 BE 3F B8 13\r41 00 80 00 00 00\r\r>"},
        ExchangeCase{"a PID only the engine has", kDemo, {"ATE0", "01 01"}, "01 1C", "41 1C 06\r\r>"},
        ExchangeCase{"a PID nobody has", kDemo, {"ATE0", "01 01"}, "01 2E", "NO DATA\r\r>"},
        ExchangeCase{"a service nobody answers", kDemo, {"ATE0", "01 01"}, "08 00", "NO DATA\r\r>"},
        ExchangeCase{
            "pending codes", kDemo, {"ATE0", "01 01"}, "07", "47 04 41 00 00 00 00\r47 00 00 00 00 00 00\r\r>"},
        ExchangeCase{"the VIN: the engine's five numbered messages",
                     kDemo,
                     {"ATE0", "01 01"},
                     "09 02",
                     "49 02 01 00 00 00 35\r49 02 02 5A 56 44 4D\r49 02 03 32 33 45 33\r"
                     "49 02 04 52 41 30 30\r49 02 05 30 33 32 33\r\r>"},
        ExchangeCase{"clear", kDemo, {"ATE0", "01 01"}, "04", "44\r44\r\r>"},
        ExchangeCase{"ignition off: status", kOff, {"ATE0"}, "01 01", "NO DATA\r\r>"},
        ExchangeCase{"ignition off: codes", kOff, {"ATE0"}, "03", "NO DATA\r\r>"},
        ExchangeCase{"ignition off: clear", kOff, {"ATE0"}, "04", "NO DATA\r\r>"},
        ExchangeCase{"ignition off: the chip still answers", kOff, {"ATE0"}, "ATIGN", "OFF\r\r>"},
        ExchangeCase{"a slow bus that is not there", kDemo, {"ATE0", "ATSP4"}, "01 01", "BUS INIT: ...ERROR\r\r>"},
        ExchangeCase{"a CAN bus that is not there", kDemo, {"ATE0", "ATSP6"}, "01 01", "NO DATA\r\r>"},
        ExchangeCase{"KWP: format byte, tester and unit",
                     DemoOn(Protocol::kKwpFast),
                     {"ATE0", "01 01", "ATH1"},
                     "01 01",
                     "86 F1 10 41 01 84 07 65 04 BD\r86 F1 18 41 01 01 00 00 00 D2\r\r>"},
        ExchangeCase{
            "KWP also announces its init", DemoOn(Protocol::kKwp5Baud), {"ATE0"}, "04", "BUS INIT: ...OK\r44\r44\r\r>"},
        ExchangeCase{"J1850 needs no init",
                     DemoOn(Protocol::kJ1850Vpw),
                     {"ATE0"},
                     "01 01",
                     "41 01 84 07 65 04\r41 01 01 00 00 00\r\r>"},
        ExchangeCase{"CAN: one message per unit, segmented",
                     DemoOn(Protocol::kCan11x500),
                     {"ATE0"},
                     "03",
                     "00A\r0: 43 04 03 01 01 71\r1: 04 20 01 33\r43 01 07 41\r\r>"},
        ExchangeCase{"CAN frames with identifiers",
                     DemoOn(Protocol::kCan11x500),
                     {"ATE0", "ATH1"},
                     "03",
                     "7E8 10 0A 43 04 03 01 01 71\r7E8 21 04 20 01 33 00 00 00\r7E9 04 43 01 07 41 00 00 00\r\r>"},
        ExchangeCase{"CAN 29-bit identifiers",
                     DemoOn(Protocol::kCan29x500),
                     {"ATE0", "ATH1"},
                     "01 01",
                     "18 DA F1 10 06 41 01 84 07 65 04 00\r18 DA F1 18 06 41 01 01 00 00 00 00\r\r>"},
        ExchangeCase{"an ELM327 searches first",
                     DemoOn(Protocol::kCan11x500, "ELM327 v1.5"),
                     {"ATE0"},
                     "01 01",
                     "SEARCHING...\r41 01 84 07 65 04\r41 01 01 00 00 00\r\r>"},
        ExchangeCase{"a set protocol needs no search",
                     DemoOn(Protocol::kCan11x500, "ELM327 v1.5"),
                     {"ATE0", "ATSP6"},
                     "01 01",
                     "41 01 84 07 65 04\r41 01 01 00 00 00\r\r>"}));

// The version in the identity decides whether a request may end in a response count: v1.5 takes
// one and v1.2 answers "?". The count is the odd last digit, so "031" is request 03 with one
// answer wanted, and "0101F" allows fifteen although two units are there. A count of 0 is refused.
const Scenario kCan327 = DemoOn(Protocol::kCan11x500, "ELM327 v1.5");
// With the protocol left automatic, a silent car means that the search finds no bus: "UNABLE TO
// CONNECT", and ATDPN still says 0. Once ATSP6 has set the protocol there is no search, and the
// same silence reads "NO DATA".
const Scenario kCan327Off = [] {
  Scenario s = DemoOn(Protocol::kCan11x500, "ELM327 v1.5");
  s.car.ignition = false;
  return s;
}();

// The demo car on CAN behind an ELM327: unit 7E8 answers first, 7E9 second.
INSTANTIATE_TEST_SUITE_P(
    Elm327, ElmExchangeTest,
    ::testing::Values(
        ExchangeCase{"searching again after a reset",
                     kCan327,
                     {"ATE0", "01 01", "ATZ", "ATE0"},
                     "01 01",
                     "SEARCHING...\r41 01 84 07 65 04\r41 01 01 00 00 00\r\r>"},
        ExchangeCase{"searching again after the protocol is closed",
                     kCan327,
                     {"ATE0", "01 01", "ATPC"},
                     "03",
                     "SEARCHING...\r00A\r0: 43 04 03 01 01 71\r1: 04 20 01 33\r43 01 07 41\r\r>"},
        ExchangeCase{"searching, with line feeds",
                     kCan327,
                     {"ATE0", "ATL1"},
                     "01 01",
                     "SEARCHING...\r\n41 01 84 07 65 04\r\n41 01 01 00 00 00\r\n\r\n>"},
        ExchangeCase{
            "a response count: the first answer only", kCan327, {"ATE0", "01 01"}, "01 01 1", "41 01 84 07 65 04\r\r>"},
        ExchangeCase{"a response count without blanks", kCan327, {"ATE0", "01 01"}, "01011", "41 01 84 07 65 04\r\r>"},
        ExchangeCase{
            "a response count after two bytes", kCan327, {"ATE0", "01 01"}, "0100 1", "41 00 BE 3F B8 13\r\r>"},
        ExchangeCase{"a response count of both units",
                     kCan327,
                     {"ATE0", "01 01"},
                     "01012",
                     "41 01 84 07 65 04\r41 01 01 00 00 00\r\r>"},
        ExchangeCase{"a response count above the units: all that came",
                     kCan327,
                     {"ATE0", "01 01"},
                     "0101F",
                     "41 01 84 07 65 04\r41 01 01 00 00 00\r\r>"},
        ExchangeCase{"a response count on a multi-frame answer",
                     kCan327,
                     {"ATE0", "01 01"},
                     "031",
                     "00A\r0: 43 04 03 01 01 71\r1: 04 20 01 33\r\r>"},
        ExchangeCase{
            "a response count while searching", kCan327, {"ATE0"}, "01 01 1", "SEARCHING...\r41 01 84 07 65 04\r\r>"},
        ExchangeCase{
            "an empty line repeats the count too", kCan327, {"ATE0", "01 01", "01 01 1"}, "", "41 01 84 07 65 04\r\r>"},
        ExchangeCase{"a response count of 0 is not a request", kCan327, {"ATE0", "01 01"}, "01010", "?\r\r>"},
        ExchangeCase{"a digit alone is not a request", kCan327, {"ATE0", "01 01"}, "1", "?\r\r>"},
        ExchangeCase{"a response count after a request too long for the bus",
                     kCan327,
                     {"ATE0", "01 01"},
                     "01 02 03 04 05 06 07 08 1",
                     "?\r\r>"},
        ExchangeCase{"an ELM327 before v1.3 knows no counts",
                     DemoOn(Protocol::kCan11x500, "ELM327 v1.2"),
                     {"ATE0", "01 01"},
                     "01 01 1",
                     "?\r\r>"},
        ExchangeCase{"an ELM327 with no version takes counts",
                     DemoOn(Protocol::kCan11x500, "ELM327"),
                     {"ATE0", "01 01"},
                     "01 01 1",
                     "41 01 84 07 65 04\r\r>"},
        ExchangeCase{"an ELM320 knows no counts",
                     DemoOn(Protocol::kJ1850Pwm, "ELM320 v2.0"),
                     {"ATE0", "01 01"},
                     "01 01 1",
                     "?\r\r>"},
        ExchangeCase{"an ELM322 knows no counts",
                     DemoOn(Protocol::kJ1850Vpw, "ELM322 v2.0"),
                     {"ATE0", "01 01"},
                     "01 01 1",
                     "?\r\r>"},
        ExchangeCase{"an ELM323 knows no counts", kDemo, {"ATE0", "01 01"}, "01 01 1", "?\r\r>"},
        ExchangeCase{"an ELM323 does not search, even on CAN",
                     DemoOn(Protocol::kCan11x500),
                     {"ATE0"},
                     "01 01",
                     "41 01 84 07 65 04\r41 01 01 00 00 00\r\r>"},
        ExchangeCase{
            "ignition off: no bus found", kCan327Off, {"ATE0"}, "01 01", "SEARCHING...\rUNABLE TO CONNECT\r\r>"},
        ExchangeCase{"ignition off: every request searches again",
                     kCan327Off,
                     {"ATE0", "01 01"},
                     "03",
                     "SEARCHING...\rUNABLE TO CONNECT\r\r>"},
        ExchangeCase{"ignition off: a response count changes nothing",
                     kCan327Off,
                     {"ATE0"},
                     "01 01 1",
                     "SEARCHING...\rUNABLE TO CONNECT\r\r>"},
        ExchangeCase{
            "ignition off, the protocol set: no search", kCan327Off, {"ATE0", "ATSP6"}, "01 01", "NO DATA\r\r>"},
        ExchangeCase{"ignition off: nothing found to show", kCan327Off, {"ATE0", "01 01"}, "ATDPN", "0\r\r>"}));

// ELM327 clones as owners have them: stored defaults that differ from the chip's, and
// manners of their own. One CAN unit holds P0133 and P0234 unless a case says otherwise.
Scenario With(Scenario s, void (*change)(Scenario&)) {
  // The scenario came in by value, so the caller's constant stays as it was. The change is a plain
  // function pointer: a lambda without captures converts to it, one with captures would not
  // compile.
  change(s);
  return s;
}
// The change runs last, after the cut to one unit and the two codes, so it can replace those codes
// or add a unit again, as the lower-case and the refusing scenarios do.
Scenario Clone(Protocol p, void (*change)(Scenario&)) {
  Scenario s = DemoOn(p, "ELM327 v1.5");
  // Keeps the demo's first unit, the engine with its lamp on; its status byte becomes 82, the lamp
  // bit plus two codes.
  s.car.units.resize(1);
  // Two codes make an answer that fits one CAN frame: 43, the count 02 and four bytes are six, so
  // with headers the line is "7E8 06 43 02 01 33 02 34 00" with one byte of filler. The demo's
  // four codes would need two frames.
  s.car.units[0].codes = {0x0133, 0x0234};
  return With(s, change);
}

// The setting is the chip's stored default, not a command given once: ATH0 takes the headers off,
// and ATZ or ATD brings them back.
const Scenario kHeaders = Clone(Protocol::kCan11x500, [](Scenario& s) { s.chip.headers = true; });
// With 29-bit identifiers the header is printed as four bytes, "18 DA F1 10", where the 11-bit bus
// has "7E8", so software must not count on one width.
const Scenario kHeaders29 = Clone(Protocol::kCan29x500, [](Scenario& s) { s.chip.headers = true; });
// Both at once, so that the line feed is checked after header lines, after "SEARCHING..." and
// after the blank line before the prompt.
const Scenario kHeadersLinefeeds = Clone(Protocol::kCan11x500, [](Scenario& s) {
  s.chip.headers = true;
  s.chip.linefeeds = true;
});
// Made from the whole demo car and not from Clone, because its four codes and second unit are what
// give a first frame, a following frame and a line from 7E9. Constants at namespace scope are set
// up in the order they stand, so this one has to stay below kCan327.
const Scenario kHeadersDemo = With(kCan327, [](Scenario& s) { s.chip.headers = true; });
// On ISO 9141-2 a header is three separate bytes and the line ends in a check byte, with no length
// byte as on CAN. The first code frame adds up to 0x1A0, so it ends in A0.
const Scenario kHeadersSlow =
    With(DemoOn(Protocol::kIso9141, "ELM327 v1.5"), [](Scenario& s) { s.chip.headers = true; });
// The default codes P0133 and P0234 contain no letter digits and would look the same in either
// case; these give "3a", "0b" and "0f". Replies to AT commands stay upper case, as "A6" shows.
const Scenario kLower = Clone(Protocol::kCan11x500, [](Scenario& s) {
  s.chip.lowercase = true;
  s.car.units[0].codes = {0x013A, 0x0B0F};
});
// Needs the demo's four codes, whose ten bytes put a letter in the length line: "00a".
const Scenario kLowerDemo = With(kCan327, [](Scenario& s) { s.chip.lowercase = true; });
// Headers are on so that the header byte "6b" and the check byte "f9" show that they are written
// in lower case too.
const Scenario kLowerSlow = With(DemoOn(Protocol::kIso9141, "ELM327 v1.5"), [](Scenario& s) {
  s.chip.lowercase = true;
  s.chip.headers = true;
});
// The chip says OK to ATE0 and goes on echoing, so the reply alone does not tell software that the
// echo is off.
const Scenario kKeepsEcho = Clone(Protocol::kCan11x500, [](Scenario& s) { s.chip.ate0 = devices::EchoOff::kIgnored; });
// Here ATE0 is answered with "?" and the echo stays as well, while ATE1 is still accepted with OK.
const Scenario kRefusesAte0 =
    Clone(Protocol::kCan11x500, [](Scenario& s) { s.chip.ate0 = devices::EchoOff::kRefused; });
const Scenario kRefusesAte0Linefeeds = Clone(Protocol::kCan11x500, [](Scenario& s) {
  s.chip.ate0 = devices::EchoOff::kRefused;
  s.chip.linefeeds = true;
});
// The extra line comes before the identity after ATZ and ATWS, but not in the answer to ATI.
const Scenario kBanner = Clone(Protocol::kCan11x500, [](Scenario& s) { s.chip.banner = "OBDII v1.5 clone"; });
// The engine holds P0133; the transmission refuses to give its codes or clear them.
void RefusingTransmission(Scenario& s) {
  // One code instead of Clone's two, so the engine's own answer is "43 01 01 33" and its status
  // byte 81.
  s.car.units[0].codes = {0x0133};
  devices::ControlUnit gearbox;
  gearbox.name = "transmission";
  // The same address shows in two ways: as 7E9 on the 11-bit CAN bus and as the third header byte,
  // 18, on the slow one.
  gearbox.address = 0x18;
  gearbox.codes = {0x0741};
  // Pairs of a service and the code it is refused with. A refusal is sent as 7F, the service and
  // that code, so request 03 brings "7F 03 12" and a clear brings "7F 04 22". Services not in the
  // list are answered as usual, which the status row checks.
  gearbox.negative = {{0x03, 0x12}, {0x04, 0x22}};
  // Added behind the engine, because the units answer in the order of this list and the expected
  // texts have the refusal second.
  s.car.units.push_back(gearbox);
}
// Headers stay off here, so nothing but the leading 7F tells the refusal from the engine's line.
const Scenario kRefusing = Clone(Protocol::kCan11x500, RefusingTransmission);
// Clone takes a single change, so the lambda calls the shared one and then sets its own field.
const Scenario kRefusingHeaders = Clone(Protocol::kCan11x500, [](Scenario& s) {
  RefusingTransmission(s);
  s.chip.headers = true;
});
// The refusal on the slow bus is not filled up with zeros as code frames are: 48 6B 18 7F 03 12
// adds up to 0x15F and is followed at once by its check byte 5F.
const Scenario kRefusingSlow = Clone(Protocol::kIso9141, [](Scenario& s) {
  RefusingTransmission(s);
  s.chip.headers = true;
});

// Resetting rows send ATE0 a second time, since a reset turns the echo on again. A request to the
// car that is checked without an earlier one expects "SEARCHING..." in front of its answer.
INSTANTIATE_TEST_SUITE_P(
    Clones, ElmExchangeTest,
    ::testing::Values(
        ExchangeCase{"headers from a reset: the identifier, the length byte, the filler",
                     kHeaders,
                     {"ATE0", "01 01"},
                     "03",
                     "7E8 06 43 02 01 33 02 34 00\r\r>"},
        ExchangeCase{
            "headers while searching", kHeaders, {"ATE0"}, "01 01", "SEARCHING...\r7E8 06 41 01 82 07 65 04 00\r\r>"},
        ExchangeCase{"headers on a clear", kHeaders, {"ATE0", "01 01"}, "04", "7E8 01 44 00 00 00 00 00 00\r\r>"},
        ExchangeCase{"ATH0 takes them off", kHeaders, {"ATE0", "01 01", "ATH0"}, "03", "43 02 01 33 02 34\r\r>"},
        ExchangeCase{"a reset puts them back",
                     kHeaders,
                     {"ATE0", "ATH0", "ATZ", "ATE0", "01 01"},
                     "03",
                     "7E8 06 43 02 01 33 02 34 00\r\r>"},
        ExchangeCase{"so do the defaults",
                     kHeaders,
                     {"ATE0", "ATH0", "ATD", "ATE0", "01 01"},
                     "03",
                     "7E8 06 43 02 01 33 02 34 00\r\r>"},
        ExchangeCase{"headers with 29-bit identifiers",
                     kHeaders29,
                     {"ATE0", "01 01"},
                     "03",
                     "18 DA F1 10 06 43 02 01 33 02 34 00\r\r>"},
        ExchangeCase{"headers on a multi-frame answer and a second unit",
                     kHeadersDemo,
                     {"ATE0", "01 01"},
                     "03",
                     "7E8 10 0A 43 04 03 01 01 71\r7E8 21 04 20 01 33 00 00 00\r7E9 04 43 01 07 41 00 00 00\r\r>"},
        ExchangeCase{"headers and a response count",
                     kHeadersDemo,
                     {"ATE0", "01 01"},
                     "01 01 1",
                     "7E8 06 41 01 84 07 65 04 00\r\r>"},
        ExchangeCase{"headers on a slow bus: priority, tester, unit, checksum",
                     kHeadersSlow,
                     {"ATE0", "01 01"},
                     "03",
                     "48 6B 10 43 03 01 01 71 04 20 A0\r48 6B 10 43 01 33 00 00 00 00 3A\r"
                     "48 6B 18 43 07 41 00 00 00 00 56\r\r>"},
        ExchangeCase{"headers and line feeds",
                     kHeadersLinefeeds,
                     {"ATE0"},
                     "03",
                     "SEARCHING...\r\n7E8 06 43 02 01 33 02 34 00\r\n\r\n>"},
        ExchangeCase{
            "ATL0 takes the stored line feeds off", kHeadersLinefeeds, {"ATE0", "ATL0"}, "ATI", "ELM327 v1.5\r\r>"},
        ExchangeCase{"a reset puts the line feeds back",
                     kHeadersLinefeeds,
                     {"ATE0", "ATL0", "ATZ", "ATE0"},
                     "ATI",
                     "ELM327 v1.5\r\n\r\n>"},
        ExchangeCase{"lower case", kLower, {"ATE0", "01 01"}, "03", "43 02 01 3a 0b 0f\r\r>"},
        ExchangeCase{
            "lower case, headers on", kLower, {"ATE0", "01 01", "ATH1"}, "03", "7e8 06 43 02 01 3a 0b 0f 00\r\r>"},
        ExchangeCase{"lower case in the byte count and the line numbers",
                     kLowerDemo,
                     {"ATE0", "01 01"},
                     "03",
                     "00a\r0: 43 04 03 01 01 71\r1: 04 20 01 33\r43 01 07 41\r\r>"},
        ExchangeCase{"lower case on a slow bus, the checksum too",
                     kLowerSlow,
                     {"ATE0", "01 01"},
                     "01 01",
                     "48 6b 10 41 01 84 07 65 04 f9\r48 6b 18 41 01 01 00 00 00 0e\r\r>"},
        ExchangeCase{"lower case only in answers", kLower, {"ATE0", "01 01"}, "ATDPN", "A6\r\r>"},
        ExchangeCase{"ATE0 said OK to, the echo stays", kKeepsEcho, {}, "ATE0", "ATE0\rOK\r\r>"},
        ExchangeCase{"the echo stays on AT commands", kKeepsEcho, {"ATE0"}, "ATI", "ATI\rELM327 v1.5\r\r>"},
        ExchangeCase{"the echo stays on requests", kKeepsEcho, {"ATE0", "01 01"}, "03", "03\r43 02 01 33 02 34\r\r>"},
        ExchangeCase{"the echo of a request as typed",
                     kKeepsEcho,
                     {"ATE0"},
                     "01 01",
                     "01 01\rSEARCHING...\r41 01 82 07 65 04\r\r>"},
        ExchangeCase{"ATE0 not known", kRefusesAte0, {}, "ATE0", "ATE0\r?\r\r>"},
        ExchangeCase{"ATE0 not known, the echo stays", kRefusesAte0, {"ATE0"}, "04", "04\rSEARCHING...\r44\r\r>"},
        ExchangeCase{"ATE1 is known", kRefusesAte0, {"ATE0"}, "ATE1", "ATE1\rOK\r\r>"},
        ExchangeCase{"ATE0 not known, line feeds on", kRefusesAte0Linefeeds, {}, "ATE0", "ATE0\r\n?\r\n\r\n>"},
        ExchangeCase{
            "a banner line before the identity", kBanner, {}, "ATZ", "ATZ\r\r\rOBDII v1.5 clone\rELM327 v1.5\r\r>"},
        ExchangeCase{"the banner, echo off", kBanner, {"ATE0"}, "ATWS", "\r\rOBDII v1.5 clone\rELM327 v1.5\r\r>"},
        ExchangeCase{"no banner for ATI", kBanner, {"ATE0"}, "ATI", "ELM327 v1.5\r\r>"},
        ExchangeCase{"a unit refuses its codes beside the other's",
                     kRefusing,
                     {"ATE0", "01 01"},
                     "03",
                     "43 01 01 33\r7F 03 12\r\r>"},
        ExchangeCase{"a unit refuses the clear", kRefusing, {"ATE0", "01 01"}, "04", "44\r7F 04 22\r\r>"},
        ExchangeCase{"a refusing unit answers the services it does not refuse",
                     kRefusing,
                     {"ATE0", "01 01"},
                     "01 01",
                     "41 01 81 07 65 04\r41 01 01 07 65 04\r\r>"},
        ExchangeCase{"a refusal with headers",
                     kRefusingHeaders,
                     {"ATE0", "01 01"},
                     "03",
                     "7E8 04 43 01 01 33 00 00 00\r7E9 03 7F 03 12 00 00 00 00\r\r>"},
        ExchangeCase{"a refusal counts as an answer",
                     kRefusingHeaders,
                     {"ATE0", "01 01"},
                     "03 2",
                     "7E8 04 43 01 01 33 00 00 00\r7E9 03 7F 03 12 00 00 00 00\r\r>"},
        ExchangeCase{"a refusal on a slow bus",
                     kRefusingSlow,
                     {"ATE0", "01 01"},
                     "03",
                     "48 6B 10 43 01 33 00 00 00 00 3A\r48 6B 18 7F 03 12 5F\r\r>"}));

// The adapters of a second round: noise bytes, CAN formatting left off, several frames
// without their labels, frames unpadded, units whose messages stop short.
const Scenario kNulBeforePrompt =
    Clone(Protocol::kCan11x500, [](Scenario& s) { s.chip.noise = devices::NoisePlace::kBeforePrompt; });
// The noise byte follows the carriage return of a line with text, not that of the blank line:
// "44", CR, 0xFF, CR, prompt. The NUL scenario above sets no byte and so depends on NUL being the
// default.
const Scenario kFfAfterLines = Clone(Protocol::kCan11x500, [](Scenario& s) {
  s.chip.noise = devices::NoisePlace::kAfterLines;
  s.chip.noise_byte = 0xFF;
});
// Without formatting the chip passes on the CAN data bytes as they are. The answer 44 to a clear
// becomes "01 44 00 00 00 00 00 00": the length 1, the byte itself and six of filler. AT CAF1
// lasts until the next reset.
const Scenario kNoFormatting = With(kCan327, [](Scenario& s) { s.chip.can_formatting = false; });
// Drops the length line and the "0:" and "1:" in front of the frames. The second line is then a
// bare "04 20 01 33", with nothing to mark it as the rest of the line before.
const Scenario kNoLabels = With(kCan327, [](Scenario& s) { s.chip.frame_labels = false; });
// Headers are on because this chip shows no filler without them, so a missing one could not be
// seen. The following frame ends after "04 20 01 33" and not after three more zeros.
const Scenario kUnpadded = With(kCan327, [](Scenario& s) {
  s.chip.headers = true;
  s.chip.padding = false;
});
// Adds a fault to request 03 alone, so "01 01" can still bring the bus up in full. The number
// counts the bytes of the message, not its header or check byte: with 4, "43 03 01 01 71 04 20"
// becomes "43 03 01 01", and the second code loses its low half.
Scenario ShortCodes(Scenario s, int bytes) {
  devices::Fault f;
  f.request = "03";
  f.kind = devices::FaultKind::kShort;
  f.keep = bytes;
  s.faults.push_back(f);
  return s;
}
const Scenario kShortSlow = ShortCodes(DemoOn(Protocol::kIso9141, "ELM327 v1.5"), 4);
// The check byte is worked out over the shortened frame: 48+6B+10+43+03+01+01 is 0x10B, so 0B. A
// reader that tests the check byte alone would accept such a frame; its length is what gives it
// away.
const Scenario kShortSlowHeaders = ShortCodes(kHeadersSlow, 4);

// Wherever a row compares a single answer, "01 01" has already used up the search, so faults and
// noise are seen on the answer itself.
INSTANTIATE_TEST_SUITE_P(
    SecondRound, ElmExchangeTest,
    ::testing::Values(ExchangeCase{"a NUL before the prompt",
                                   kNulBeforePrompt,
                                   {"ATE0", "01 01"},
                                   "03",
                                   std::string("43 02 01 33 02 34\r\r\0>", 21)},
                      ExchangeCase{"0xFF after each line", kFfAfterLines, {"ATE0", "01 01"}, "04", "44\r\xFF\r>"},
                      ExchangeCase{"CAN formatting off: the protocol byte and the padding",
                                   kNoFormatting,
                                   {"ATE0", "01 01"},
                                   "01 01",
                                   "06 41 01 84 07 65 04 00\r06 41 01 01 00 00 00 00\r\r>"},
                      ExchangeCase{"CAN formatting off: several frames",
                                   kNoFormatting,
                                   {"ATE0", "01 01"},
                                   "03",
                                   "10 0A 43 04 03 01 01 71\r21 04 20 01 33 00 00 00\r04 43 01 07 41 00 00 00\r\r>"},
                      ExchangeCase{
                          "AT CAF1 puts it on", kNoFormatting, {"ATE0", "01 01", "AT CAF1"}, "04", "44\r44\r\r>"},
                      ExchangeCase{"a reset takes it off again",
                                   kNoFormatting,
                                   {"ATE0", "AT CAF1", "ATZ", "ATE0", "01 01"},
                                   "04",
                                   "01 44 00 00 00 00 00 00\r01 44 00 00 00 00 00 00\r\r>"},
                      ExchangeCase{"several frames without labels",
                                   kNoLabels,
                                   {"ATE0", "01 01"},
                                   "03",
                                   "43 04 03 01 01 71\r04 20 01 33\r43 01 07 41\r\r>"},
                      ExchangeCase{"frames as long as their length byte",
                                   kUnpadded,
                                   {"ATE0", "01 01"},
                                   "03",
                                   "7E8 10 0A 43 04 03 01 01 71\r7E8 21 04 20 01 33\r7E9 04 43 01 07 41\r\r>"},
                      ExchangeCase{"a slow bus's frames cut short",
                                   kShortSlow,
                                   {"ATE0", "01 01"},
                                   "03",
                                   "43 03 01 01\r43 01 33 00\r43 07 41 00\r\r>"},
                      ExchangeCase{"cut short, the check byte right",
                                   kShortSlowHeaders,
                                   {"ATE0", "01 01"},
                                   "03",
                                   "48 6B 10 43 03 01 01 0B\r48 6B 10 43 01 33 00 3A\r48 6B 18 43 07 41 00 56\r\r>"}));

// The tables show no J1850 frame with its headers on, so this check byte, unlike the plain sums of
// the other slow buses, is tested on the function directly.
TEST(J1850CrcTest, StandardCheckValue) {
  // The catalogued check value of CRC-8/SAE-J1850 over "123456789".
  std::vector<uint8_t> digits{'1', '2', '3', '4', '5', '6', '7', '8', '9'};
  EXPECT_EQ(devices::J1850Crc(digits), 0x4B);
}

// Adds nothing, but gives the plain TEST_F tests a fixture without a parameter and a suite name of
// their own.
class ElmChipTest : public ElmTest {};

TEST_F(ElmChipTest, ResetTakesItsTimeThenIdentifies) {
  Scenario s = devices::DemoScenario();
  s.chip.reset_time = pc::Milliseconds(1500);
  s.chip.identity = "ELM322 v1.1";
  Plug(s);
  Send("ATZ");
  // Answer with a time limit returns what has come by then and takes it, so the next call starts
  // after the echo.
  EXPECT_EQ(Visible(Answer(pc::Milliseconds(1400))), Visible("ATZ\r"));  // the echo only
  EXPECT_EQ(Visible(Answer()), Visible("\r\rELM322 v1.1\r\r>"));
  // AnswerTime counts from the line sent and not from the last call of Answer, which is why it is
  // compared with the whole reset time.
  EXPECT_GE(AnswerTime(), pc::Milliseconds(1500));
  // The 30 ms leave room for the 16 characters of the answer to cross the line, about 17 ms at
  // 9600 baud.
  EXPECT_LT(AnswerTime(), pc::Milliseconds(1500 + 30));
}

// The first request pays for both times, 1200 + 300 = 1500 ms; later ones pay the 300 ms alone
// until the bus is put to sleep.
TEST_F(ElmChipTest, RequestsTakeTheAnswerTimeAndTheBusInitOnce) {
  Scenario s = devices::DemoScenario();
  s.chip.answer_time = pc::Milliseconds(300);
  s.chip.bus_init_time = pc::Milliseconds(1200);
  Plug(s);
  Prepare({"ATE0"});
  std::string first = Exchange("01 01");
  // Kept at once, because the next exchange replaces what AnswerTime gives.
  pc::Time first_time = AnswerTime();
  // rfind with position 0 looks nowhere but at the start, so this tests a prefix; the tests below
  // use the same form.
  EXPECT_EQ(first.rfind("BUS INIT: ...OK\r", 0), 0u) << Visible(first);
  EXPECT_GE(first_time, pc::Milliseconds(1500));
  std::string second = Exchange("01 01");
  EXPECT_EQ(second.find("BUS INIT"), std::string::npos) << Visible(second);
  EXPECT_GE(AnswerTime(), pc::Milliseconds(300));
  // A repeated bus init would bring at least 1500 ms and miss this bound by far.
  EXPECT_LT(AnswerTime(), pc::Milliseconds(400));
  EXPECT_EQ(Exchange("03").find("BUS INIT"), std::string::npos);
  // A reset, and closing the protocol, put the bus to sleep again.
  Prepare({"ATZ", "ATE0"});
  // The ATE0 after the reset is needed: with the echo back on, the answer would begin with "01 01"
  // and the prefix would not match.
  EXPECT_EQ(Exchange("01 01").rfind("BUS INIT: ...OK\r", 0), 0u);
  Prepare({"ATPC"});
  EXPECT_EQ(Exchange("03").rfind("BUS INIT: ...OK\r", 0), 0u);
}

TEST_F(ElmChipTest, ClearEmptiesEveryUnit) {
  Plug();
  Prepare({"ATE0", "01 01"});
  EXPECT_EQ(Visible(Exchange("04")), Visible("44\r44\r\r>"));
  // Looks into the simulated units first and then asks over the line, so a clear that changed the
  // answers but not the car would be noticed.
  for (const devices::ControlUnit& u : chip().car().units) {
    EXPECT_TRUE(u.codes.empty()) << u.name;
    EXPECT_FALSE(u.lamp) << u.name;
  }
  // The first data byte falls from 84 and 01 to 00, lamp and count together; the monitor bytes
  // behind it stay as they were.
  EXPECT_EQ(Visible(Exchange("01 01")), Visible("41 01 00 07 65 04\r41 01 00 00 00 00\r\r>"));
  // A unit without codes still sends one frame full of zeros on this bus, and not "NO DATA".
  EXPECT_EQ(Visible(Exchange("03")), Visible("43 00 00 00 00 00 00\r43 00 00 00 00 00 00\r\r>"));
}

TEST_F(ElmChipTest, LogsEveryLineAsReceived) {
  Plug();
  Prepare({"ATZ", "ATE0", "01 01", "", "at  rv"});
  // The log holds lines as they arrived: the empty one is not replaced by the request it repeats,
  // and "at  rv" keeps its case and both blanks.
  EXPECT_EQ(chip().commands(), (std::vector<std::string>{"ATZ", "ATE0", "01 01", "", "at  rv"}));
}

// A chip that serves for days keeps only the last lines and bytes it took.
TEST_F(ElmChipTest, KeepsTheLastLinesAndCountsThemAll) {
  Plug();
  Prepare({"ATE0"});
  // ATE0 is the first command and the loop adds 399, so 400 lines are sent and the last is
  // "AT399".
  for (int i = 1; i < 400; i++) Exchange("AT" + std::to_string(i));
  // ASSERT and not EXPECT, because front and back below may not be called on an empty list.
  ASSERT_EQ(chip().commands().size(), devices::CommandLog::kKept);
  // The kept lines end at 399, so the oldest has the number 399 - kKept + 1; with 100 kept it
  // would be "AT300". This needs kKept below 400, or ATE0 would still be in front.
  EXPECT_EQ(chip().commands().front(), "AT" + std::to_string(400 - devices::CommandLog::kKept));
  EXPECT_EQ(chip().commands().back(), "AT399");
  // The count goes on after old lines are dropped, so it is not the size of the list.
  EXPECT_EQ(chip().command_count(), 400u);
  EXPECT_LE(chip().heard().size(), devices::ElmChip::kHeardKept);
  EXPECT_TRUE(chip().heard().ends_with("AT398\rAT399\r")) << chip().heard().substr(chip().heard().size() - 20);
}

// The demo's ELM323 neither stops for input during a request nor saves it for later. The
// Elm327Test cases below show the other behaviour, where a character ends the request.
TEST_F(ElmChipTest, InputWhileBusyIsIgnored) {
  Plug();
  Prepare({"ATE0", "01 01"});
  Send("03");
  Send("ATI");  // arrives while the car is still answering
  std::string answer = Answer();
  EXPECT_EQ(answer.rfind("43 03", 0), 0u) << Visible(answer);
  // One more second of silence shows that the ATI was not merely held back until the first answer
  // was out.
  EXPECT_EQ(Visible(Answer(pc::Seconds(1))), "");
  EXPECT_EQ(chip().commands().back(), "03");
}

// A clone that takes seconds over its reset, and says a line of its own first.
TEST_F(ElmChipTest, ASlowResetWithABanner) {
  Scenario s = kBanner;
  s.chip.reset_time = pc::Milliseconds(3500);
  Plug(s);
  // With the echo off beforehand, nothing at all may come during the reset, so the empty answer
  // below is exact.
  Prepare({"ATE0"});
  Send("ATZ");
  EXPECT_EQ(Visible(Answer(pc::Milliseconds(3400))), "");
  EXPECT_EQ(Visible(Answer()), Visible("\r\rOBDII v1.5 clone\rELM327 v1.5\r\r>"));
  EXPECT_GE(AnswerTime(), pc::Milliseconds(3500));
  // Wider than the 30 ms above because the banner makes the answer 33 characters long, about 34 ms
  // at 9600 baud.
  EXPECT_LT(AnswerTime(), pc::Milliseconds(3500 + 40));
  EXPECT_EQ(Visible(Exchange("ATI")), Visible("ATI\rELM327 v1.5\r\r>"));  // the reset turned echo on
}

// The clear works unit by unit: the engine accepts it and loses its codes, while the
// transmission's refusal leaves P0741 in place. The following status reads 00 for the first and 01
// for the second.
TEST_F(ElmChipTest, ARefusingUnitKeepsItsCodes) {
  Plug(kRefusing);
  Prepare({"ATE0", "01 01", "04"});
  EXPECT_TRUE(chip().car().units[0].codes.empty());
  EXPECT_EQ(chip().car().units[1].codes, (std::vector<uint16_t>{0x0741}));
  EXPECT_EQ(Visible(Exchange("01 01")), Visible("41 01 00 07 65 04\r41 01 01 07 65 04\r\r>"));
}

TEST_F(ElmChipTest, ManyCodesFillManyFrames) {
  Scenario s = devices::DemoScenario();
  s.car.units.resize(1);
  s.car.units[0].codes.clear();
  // The codes are P0101 to P0107. The cast is there because 0x0100 + i is computed as an int.
  for (uint16_t i = 1; i <= 7; i++) s.car.units[0].codes.push_back(static_cast<uint16_t>(0x0100 + i));
  Plug(s);
  Prepare({"ATE0", "01 01"});
  // 87 is the lamp bit 0x80 plus the seven codes.
  EXPECT_EQ(Visible(Exchange("01 01")), Visible("41 01 87 07 65 04\r\r>"));
  // Three codes fit a frame, so seven take three frames, the last with one code and four zero
  // bytes.
  EXPECT_EQ(Visible(Exchange("03")), Visible("43 01 01 01 02 01 03\r43 01 04 01 05 01 06\r43 01 07 00 00 00 00\r\r>"));
}

class Elm327Test : public ElmTest {
 protected:
  // Turns the echo off as well, so the tests can compare answers from their first character.
  void Plug327(Scenario s = kCan327) {
    Plug(s);
    Prepare({"ATE0"});
  }
  // Writes the bytes as they are, with no carriage return added and no answer awaited; that is how
  // a single character can reach the chip in the middle of a request.
  void Type(const std::string& bytes) {
    for (char c : bytes) SerialWriteChar(0, static_cast<uint8_t>(c));
  }
  // Moves the simulated clock on by t without taking the answer; RunUntil wants a point in time,
  // hence the sum.
  void Run(pc::Time t) { machine_.RunUntil(machine_.Now() + t); }
};

TEST_F(Elm327Test, SearchTakesTheScenarioTimeOnce) {
  Scenario s = kCan327;
  s.chip.search_time = pc::Milliseconds(1200);
  s.chip.answer_time = pc::Milliseconds(300);
  Plug327(s);
  Send("01 01");
  // Visible's output is compared with text in its own spelling here, so the carriage return is
  // written as a backslash and an r, two characters.
  EXPECT_EQ(Visible(Answer(pc::Milliseconds(1000))), "SEARCHING...\\r");
  // The search line was taken by the call before, so the rest begins with the engine's answer.
  EXPECT_EQ(Answer().rfind("41 01 84", 0), 0u);
  // 1200 ms of search and 300 ms for the answer; the second request below needs no more than the
  // 300.
  EXPECT_GE(AnswerTime(), pc::Milliseconds(1500));
  EXPECT_LT(AnswerTime(), pc::Milliseconds(1600));
  EXPECT_EQ(Exchange("01 01").rfind("41 01 84", 0), 0u);
  EXPECT_GE(AnswerTime(), pc::Milliseconds(300));
  EXPECT_LT(AnswerTime(), pc::Milliseconds(400));
}

TEST_F(Elm327Test, GivingUpTakesTheWholeSearch) {
  Scenario s = kCan327Off;
  s.chip.search_fail_time = pc::Milliseconds(9000);
  Plug327(s);
  Send("01 01");
  // Shortly before the time is up the chip still has not said that it failed, so software with a
  // shorter deadline sees nothing but this line.
  EXPECT_EQ(Visible(Answer(pc::Milliseconds(8900))), "SEARCHING...\\r");
  EXPECT_EQ(Visible(Answer()), "UNABLE TO CONNECT\\r\\r>");
  EXPECT_GE(AnswerTime(), pc::Milliseconds(9000));
  EXPECT_LT(AnswerTime(), pc::Milliseconds(9100));
}

// Reads the default settings and needs no machine. The first request pays for the search and the
// answer together, which is why the two are added.
TEST(Elm327DefaultsTest, ACarIsFoundWithinTheDeadlineOfTheOldChips) {
  // Software written for the older chips waits four seconds for a whole answer.
  devices::ChipSettings chip;
  EXPECT_LT(chip.search_time + chip.answer_time, pc::Seconds(4));
  // Giving up takes longer, as on a real chip that tries every protocol.
  EXPECT_GT(chip.search_fail_time, pc::Seconds(5));
}

TEST_F(Elm327Test, AResponseCountAnswersWithoutWaitingForMore) {
  Scenario s = kCan327;
  s.chip.answer_time = pc::Milliseconds(300);
  Plug327(s);
  // Gets the search over with, which would otherwise be part of the first row's time.
  Prepare({"01 01"});
  // Two units answer. A count of 1 or 2 is reached, and the chip ends its answer without sitting
  // out the 300 ms; a count of 3 is never reached, so it waits as long as without one.
  struct Case {
    const char* request;
    pc::Time at_least, below;
  } cases[] = {
      {"01 01", pc::Milliseconds(300), pc::Milliseconds(400)},
      {"01 01 1", pc::Milliseconds(100), pc::Milliseconds(200)},
      {"01 01 2", pc::Milliseconds(100), pc::Milliseconds(200)},
      {"01 01 3", pc::Milliseconds(300), pc::Milliseconds(400)},  // a third never comes
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Exchange(c.request).rfind("41 01", 0), 0u) << c.request;
    EXPECT_GE(AnswerTime(), c.at_least) << c.request;
    EXPECT_LT(AnswerTime(), c.below) << c.request;
  }
}

TEST_F(Elm327Test, ACharacterStopsTheSearch) {
  Plug327();
  Send("01 01");
  // Half a second puts the character into the search; the default search time has to be longer
  // than this.
  Run(pc::Milliseconds(500));
  Type("x");
  EXPECT_EQ(Visible(Answer()), "SEARCHING...\\rSTOPPED\\r\\r>");
  EXPECT_EQ(Visible(Answer(pc::Seconds(5))), "");  // the stopped answer never comes
  // The bus was never found: the next request searches again.
  EXPECT_EQ(Exchange("01 01").rfind("SEARCHING...\r41 01 84", 0), 0u);
}

TEST_F(Elm327Test, TheStoppingCharacterIsLostTheRestIsALine) {
  Plug327();
  Send("01 01");
  Run(pc::Milliseconds(500));
  Type("xATI\r");
  EXPECT_EQ(Visible(Answer()), "SEARCHING...\\rSTOPPED\\r\\r>");
  // Had the x been kept, the line would be "xATI", which is no command, and the identity would not
  // come.
  EXPECT_EQ(Visible(Answer()), "ELM327 v1.5\\r\\r>");
  EXPECT_EQ(chip().commands().back(), "ATI");
}

TEST_F(Elm327Test, AClearStoppedBeforeTheBusIsFoundClearsNothing) {
  Plug327();
  Send("04");
  Run(pc::Milliseconds(500));
  // A carriage return stops the search as a letter does. It is used up by that and not taken as an
  // empty line, which would repeat the clear.
  Type("\r");
  EXPECT_EQ(Visible(Answer()), "SEARCHING...\\rSTOPPED\\r\\r>");
  // The search was stopped before the request reached a unit, so the demo engine still has its
  // four codes and its lamp.
  EXPECT_EQ(chip().car().units[0].codes.size(), 4u);
  EXPECT_TRUE(chip().car().units[0].lamp);
  // Once on the bus the units have it, even if the answer is stopped.
  Send("04");
  // Long enough for the default search and answer, which the test of the defaults holds under four
  // seconds. This clear goes through and leaves the bus found.
  Run(pc::Seconds(4));
  Answer();
  Prepare({"01 01"});
  devices::Car& car = chip().car();
  // The clear above emptied the unit, so a code is put back straight into the simulated car;
  // otherwise the last check would hold without a second clear.
  car.units[0].codes = {0x0301};
  Send("04");
  // With the bus already found the request gets to the units at once, so after 50 ms just the
  // answer is left to stop.
  Run(pc::Milliseconds(50));
  Type("x");
  EXPECT_EQ(Visible(Answer()), "STOPPED\\r\\r>");
  EXPECT_TRUE(chip().car().units[0].codes.empty());
}

TEST_F(Elm327Test, ControlCharactersDoNotStopIt) {
  Plug327();
  Send("01 01");
  // Arrives right behind the carriage return of the request, when the chip is already busy with
  // it.
  Type("\n");  // some software ends its lines with CR LF
  Run(pc::Milliseconds(500));
  // DEL, the one ASCII control character that lies above the printable ones, so a test for codes
  // below the blank would miss it.
  Type(std::string(1, '\x7F'));
  EXPECT_EQ(Visible(Answer()), "SEARCHING...\\r41 01 84 07 65 04\\r41 01 01 00 00 00\\r\\r>");
}

TEST_F(Elm327Test, AnATCommandIsNotStopped) {
  Scenario s = kCan327;
  s.chip.reset_time = pc::Milliseconds(1000);
  Plug327(s);
  Send("ATZ");
  Run(pc::Milliseconds(300));
  Type("x");
  // The reset runs to its end and the x leaves no trace: no "STOPPED", and no echo either, as
  // Plug327 had turned it off.
  EXPECT_EQ(Visible(Answer()), "\\r\\rELM327 v1.5\\r\\r>");
}

}  // namespace
