// Reading and clearing through every kind of chip the program may meet: the older
// chips on their own buses, the ELM327 and its clones with their stored settings, on
// each bus, with cars of several units and code counts; and answers cut or mixed up.
// Whatever the chip, the list holds the car's codes and nothing else, or an error box
// says what went wrong.
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <string>
#include <vector>

#include "base/hex.h"
#include "support/car_run.h"
#include "support/scripted_elm.h"

namespace {

using testing_support::Car;
using testing_support::CarRun;
namespace key = testing_support::key;

struct Chip {
  const char* identity;
  const char* banner;  // empty: none
  bool elm327;
};

const Chip kElm320{"ELM320 v2.0", "", false};
const Chip kElm322{"ELM322 v2.0", "", false};
const Chip kElm323{"ELM323 v2.0", "", false};
const Chip kClones[] = {
    {"ELM327 v1.5", "", true},
    {"ELM327 v2.1", "", true},
    {"ELM327 v1.5", "OBDII to RS232 Interpreter", true},
};

const char* const kBuses[] = {"J1850 PWM", "J1850 VPW", "ISO 9141", "KWP FAST", "CAN 11/500", "CAN 29/500"};
const char* const kEchoes[] = {"obeyed", "ignored", "refused"};

// Codes with letters among their digits, so that lower-case answers are tried too.
const char* const kPool[] = {"P0133", "P013A", "C0B0F", "P0171", "B2430", "P0420", "U0100", "P0741", "P1330"};

struct Unit {
  std::vector<std::string> codes;
  bool refuses = false;  // answers 7F to the codes and to the clear
};

struct Profile {
  Chip chip;
  const char* bus;
  bool linefeeds = false;
  bool headers = false;
  const char* echo = "obeyed";
  bool lowercase = false;
  bool stored_bus = false;  // the chip's protocol set to the car's: no search, a bus init
};

std::string Toml(const Profile& p, const std::vector<Unit>& units, const std::string& extra = "") {
  std::string t = "[chip]\nidentity = \"" + std::string(p.chip.identity) + "\"\n";
  if (*p.chip.banner) t += "banner = \"" + std::string(p.chip.banner) + "\"\n";
  t += std::string("linefeeds = ") + (p.linefeeds ? "true" : "false") + "\n";
  t += std::string("headers = ") + (p.headers ? "true" : "false") + "\n";
  t += std::string("lowercase = ") + (p.lowercase ? "true" : "false") + "\n";
  t += "ate0 = \"" + std::string(p.echo) + "\"\n";
  if (p.stored_bus) t += "protocol = \"" + std::string(p.bus) + "\"\n";
  t += "[car]\nprotocol = \"" + std::string(p.bus) + "\"\n";
  int address = 0x10;
  for (const Unit& u : units) {
    t += "[[car.unit]]\naddress = " + std::to_string(address) + "\nlamp = " + (u.codes.empty() ? "false" : "true") +
         "\ncodes = [";
    address += 8;
    for (size_t i = 0; i < u.codes.size(); i++) t += (i ? ", \"" : "\"") + u.codes[i] + "\"";
    t += "]\n";
    if (u.refuses) t += "negative = { \"03\" = 0x12, \"04\" = 0x22 }\n";
  }
  return t + extra;
}

// "P0133" as the raw code list has it: "0133".
std::string RawCode(const std::string& code) {
  static const std::string kLetters = "PCBU";
  int first = static_cast<int>(kLetters.find(code[0])) * 4 + (code[1] - '0');
  return std::string(1, HexDigitOf(static_cast<unsigned>(first))) + code.substr(2);
}

// What a run came to, read from its records.
struct Outcome {
  bool listed = false;  // "Troublecodes found"
  std::string codes;    // the list, when listed
  bool no_codes = false;
  bool error = false;  // an error box on reading
  std::string clear;   // the clear's message
  std::string log;
};

std::string Between(const std::string& log, const std::string& start, const std::string& end) {
  size_t at = log.find(start);
  if (at == std::string::npos) return "";
  at += start.size();
  return log.substr(at, log.find(end, at) - at);
}

// Read, leave the list or the box, clear, quit.
Outcome ReadAndClear(const std::string& toml) {
  CarRun run({"/DEBUG"}, Car(toml));
  run.Keys({key::kEnter, key::kEsc, key::kDown, key::kEnter, key::kLeft, key::kEnter, key::kEnter, key::kEsc});
  Outcome o;
  int code = run.Run();
  o.log = run.LogAfterDetection();
  if (code != 0) o.log += "\nexit code " + std::to_string(code);
  o.listed = o.log.find("Troublecodes found: \"") != std::string::npos;
  o.codes = Between(o.log, "Troublecodes found: \"", "\"\r\n");
  o.no_codes = o.log.find("There are no troublecodes at this time.") != std::string::npos;
  o.error = o.log.find("Error displayed: [") != std::string::npos;
  size_t clear = o.log.find("Response to \"04\"");
  o.clear = clear == std::string::npos ? "" : Between(o.log.substr(clear), "Message displayed: \"", "\"\r\n");
  return o;
}

const std::string kCleared = "Trouble codes cleared successfully.";

// The codes the units that answer hold, in the order they answer.
std::string Expected(const std::vector<Unit>& units) {
  std::string raw;
  for (const Unit& u : units) {
    if (u.refuses) continue;
    for (const std::string& c : u.codes) raw += RawCode(c);
  }
  return raw;
}

std::vector<Unit> Units(int codes, int shape, int offset) {
  auto take = [&](int n, int from) {
    std::vector<std::string> v;
    for (int i = 0; i < n; i++) v.push_back(kPool[(from + i) % 9]);
    return v;
  };
  switch (shape) {
    case 0: return {{take(codes, offset)}};
    case 1: return {{take(codes, offset)}, {take(codes > 0 ? 1 : 0, offset + codes)}};
    case 2: return {{take(codes, offset)}, {{"P0741"}, true}};
    default: return {{take(codes, offset)}, {take(codes, offset + 3)}};
  }
}

std::string Describe(const Profile& p, const std::vector<Unit>& units) {
  std::string s = std::string(p.chip.identity) + (*p.chip.banner ? " (banner)" : "") + ", " + p.bus +
                  (p.linefeeds ? ", LF" : "") + (p.headers ? ", headers" : "") + ", echo " + p.echo +
                  (p.lowercase ? ", lower case" : "") + (p.stored_bus ? ", bus stored" : "") + ", codes";
  for (const Unit& u : units) s += " " + std::to_string(u.codes.size()) + (u.refuses ? "(7F)" : "");
  return s;
}

// A profile's car read and cleared: exactly its codes, then the clear's outcome. A
// chip as it really answers leaves no room for an error.
void CheckProfile(const Profile& p, const std::vector<Unit>& units) {
  Outcome o = ReadAndClear(Toml(p, units));
  std::string what = Describe(p, units);
  std::string expected = Expected(units);
  bool any = false, refused = false;
  for (const Unit& u : units) {
    any |= !u.codes.empty();
    refused |= u.refuses;
  }
  if (refused && !p.chip.elm327) {
    // The older chips run a refusal into the frames: the wrong-length box, and the clear
    // counts its first answer only.
    EXPECT_FALSE(o.listed) << what << "\n" << o.log;
    EXPECT_TRUE(o.error || !any) << what << "\n" << o.log;
    EXPECT_EQ(o.clear, kCleared) << what << "\n" << o.log;
    return;
  }
  if (!any) {
    EXPECT_TRUE(o.no_codes) << what << "\n" << o.log;
  } else {
    EXPECT_TRUE(o.listed) << what << "\n" << o.log;
    EXPECT_EQ(o.codes, expected) << what << "\n" << o.log;
  }
  if (refused) {
    EXPECT_NE(o.clear.find("not cleared in every control unit"), std::string::npos) << what << "\n" << o.log;
  } else {
    EXPECT_EQ(o.clear, kCleared) << what << "\n" << o.log;
  }
}

TEST(CloneMatrix, TheOlderChipsOnTheirOwnBuses) {
  struct OwnBus {
    Chip chip;
    const char* bus;
  } chips[] = {{kElm320, "J1850 PWM"}, {kElm322, "J1850 VPW"}, {kElm323, "ISO 9141"}, {kElm323, "KWP FAST"}};
  const int kCounts[] = {0, 1, 2, 3, 6, 7};
  for (const OwnBus& c : chips) {
    for (bool lf : {false, true}) {
      for (int n : kCounts) {
        for (int shape = 0; shape < 4; shape++) {
          Profile p{c.chip, c.bus, lf};
          CheckProfile(p, Units(n, shape, n));
        }
      }
    }
  }
}

// A clone's profiles in a case of their own, so that the clones run side by side; the
// counts and shapes go round across all of them as in one run.
class EveryClone : public testing::TestWithParam<size_t> {};

TEST_P(EveryClone, EveryCloneProfileOnEveryBus) {
  const int kCounts[] = {0, 1, 2, 3, 6, 7};
  const size_t clone = GetParam();
  const Chip& chip = kClones[clone];
  int index = static_cast<int>(clone * std::size(kBuses) * 2 * 2 * std::size(kEchoes) * 2 * 2);
  for (const char* bus : kBuses) {
    for (bool lf : {false, true}) {
      for (bool headers : {false, true}) {
        for (const char* echo : kEchoes) {
          for (bool lower : {false, true}) {
            for (bool stored : {false, true}) {
              Profile p{chip, bus, lf, headers, echo, lower, stored};
              // Every count and every shape of car comes round across the profiles.
              int n = kCounts[index % 6];
              int shape = (index / 6) % 4;
              index++;
              CheckProfile(p, Units(n, shape, index));
            }
          }
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(CloneMatrix, EveryClone, testing::Range(size_t{0}, std::size(kClones)));

// Lists near the 255 characters the program keeps: the whole list, or an error box;
// never a list with some codes left off.
TEST(CloneMatrix, LongListsWholeOrNotAtAll) {
  for (const char* bus : {"ISO 9141", "J1850 VPW", "CAN 11/500"}) {
    for (int n : {17, 30, 51, 54}) {
      for (int setting = 0; setting < 5; setting++) {
        Profile p{setting == 4 ? kElm323 : kClones[0], bus};
        p.lowercase = setting == 1;
        p.echo = setting == 2 ? "ignored" : "obeyed";
        p.headers = setting == 3;
        Unit unit;
        char code[16];
        for (int i = 0; i < n; i++) {
          std::snprintf(code, sizeof code, "P%04X", 0x100 + i);
          unit.codes.push_back(code);
        }
        Outcome o = ReadAndClear(Toml(p, {unit}));
        std::string what = Describe(p, {unit});
        if (o.listed) {
          EXPECT_EQ(o.codes, Expected({unit})) << what << "\n" << o.log;
        } else {
          EXPECT_TRUE(o.error) << what << "\n" << o.log;
        }
      }
    }
  }
}

// The older chips never search: a search notice is no answer of theirs, as it never was.
TEST(CloneMatrix, TheOlderChipsTakeNoSearchNotice) {
  const std::string kUnknown = "Error displayed: [Unknown error received from the ELM32x device: \"";
  struct Case {
    const char* request;
    const char* answer;
    std::string error;
  } cases[] = {
      {"01 01", "SEARCHING...\\n41 01 81 07 65 04", kUnknown + "SEARCHING...410181076504\"]"},
      {"03", "SEARCHING...\\n43 01 33 00 00 00 00", kUnknown + "SEARCHING...43013300000000\"]"},
  };
  for (const Case& c : cases) {
    Profile p{kElm323, "ISO 9141"};
    Outcome o = ReadAndClear(Toml(
        p, {{{"P0133"}}},
        "[[fault]]\nrequest = \"" + std::string(c.request) + "\"\nkind = \"reply\"\ntext = \"" + c.answer + "\"\n"));
    EXPECT_NE(o.log.find(c.error), std::string::npos) << c.request << "\n" << o.log;
  }
}

// Answers the chip gives word for word, some of them broken: the list holds what the
// answer holds, or an error box is shown; never a code the answer does not hold.
TEST(CloneMatrix, AnswersWordForWord) {
  struct Case {
    const char* what;
    Chip chip;
    const char* bus;
    const char* answer;    // to 03, lines split by "\n"
    const char* expected;  // the raw code list, or nullptr: an error box
  } cases[] = {
      // The design's frames on the design's chip.
      {"two codes, no fillers", kElm323, "ISO 9141", "43 01 33 01 71", "01330171"},
      {"two frames on a line", kElm323, "ISO 9141", "43 01 33 01 71 03 00 43 04 20 00 00 00 00", "0133017103000420"},
      {"a frame over two lines", kElm323, "ISO 9141", "43 01 33\\n00 00 00 00", "0133"},
      {"fillers only, cut", kElm323, "ISO 9141", "43 00 00", ""},
      {"a CAN frame on the older chip", kElm323, "ISO 9141", "43 01 01 33", nullptr},
      {"the design's worked example", kElm323, "ISO 9141", "43 01 33 00 00 00 00", "0133"},
      {"a frame cut short", kElm323, "ISO 9141", "43 01 33 00 00 00", nullptr},
      {"a filler between codes", kElm323, "ISO 9141", "43 01 00 00 20 00 00", "01000020"},
      {"a search notice, which the older chips never send", kElm323, "ISO 9141", "SEARCHING...\\n43 01 33 00 00 00 00",
       nullptr},
      // A unit's refusal filling up a frame cut short would give made-up codes.
      {"a refusal behind a short frame", kElm323, "ISO 9141", "43 01 01 33\\n7F 03 12", nullptr},
      {"a refusal behind fillers cut short", kElm323, "ISO 9141", "43 00\\n7F 03 12", nullptr},
      {"a refusal in lower case", kElm323, "ISO 9141", "43 00\\n7f 03 12", nullptr},
      // A unit's refusal behind a whole frame: the design's wrong-length box.
      {"a refusal behind a frame", kElm323, "ISO 9141", "43 01 33 00 00 00 00\\n7F 03 12", nullptr},
      {"a refusal before a frame", kElm323, "ISO 9141", "7F 03 12\\n43 01 33 00 00 00 00", nullptr},
      // The ELM327.
      {"CAN, one code", kClones[0], "CAN 11/500", "43 01 01 33", "0133"},
      {"CAN, a unit refuses", kClones[0], "CAN 11/500", "43 01 01 33\\n7F 03 12", "0133"},
      {"CAN, a unit refuses first", kClones[0], "CAN 11/500", "7F 03 12\\n43 01 01 33", "0133"},
      {"CAN, headers", kClones[0], "CAN 11/500", "7E8 06 43 02 01 33 02 34 00", "01330234"},
      {"CAN, headers without padding", kClones[0], "CAN 11/500", "7E8 06 43 02 01 33 02 34", "01330234"},
      {"CAN 29-bit, headers", kClones[0], "CAN 29/500", "18 DA F1 10 06 43 02 01 33 02 34 00", "01330234"},
      {"CAN, lower case", kClones[0], "CAN 11/500", "43 02 01 3a 0b 0f", "013A0B0F"},
      {"CAN, lower-case headers", kClones[0], "CAN 29/500", "18 da f1 10 06 43 02 01 3a 0b 0f 00", "013A0B0F"},
      {"slow bus, lower case", kClones[0], "ISO 9141", "43 01 3a 0b 0f 00 00", "013A0B0F"},
      {"the echo", kClones[0], "CAN 11/500", "03\\n43 01 01 33", "0133"},
      {"the echo on the answer's line", kClones[0], "CAN 11/500", "0343 01 01 33", "0133"},
      {"searching before headers", kClones[0], "CAN 11/500", "SEARCHING...\\n7E8 04 43 01 01 33 00 00 00", "0133"},
      {"bus init before frames", kClones[0], "ISO 9141", "BUS INIT: ...OK\\n43 01 33 00 00 00 00", "0133"},
      {"bus init before frames with headers", kClones[0], "ISO 9141",
       "BUS INIT: ...OK\\n48 6B 10 43 01 33 00 00 00 00 3A", "0133"},
      {"multi-frame", kClones[0], "CAN 11/500", "00A\\n0: 43 04 01 33 02 01\\n1: 01 71 04 20 00 00 00",
       "0133020101710420"},
      {"multi-frame, headers", kClones[0], "CAN 11/500", "7E8 10 0A 43 04 01 33 02 01\\n7E8 21 01 71 04 20 00 00 00",
       "0133020101710420"},
      {"two units interleaved", kClones[0], "CAN 11/500",
       "7E8 10 0A 43 04 01 33 02 01\\n7E9 04 43 01 07 41 00 00 00\\n7E8 21 01 71 04 20 00 00 00",
       "01330201017104200741"},
      {"the design's frames on an ELM327", kClones[0], "ISO 9141", "43 01 33 01 71", "01330171"},
      {"fillers only, cut, on an ELM327", kClones[0], "ISO 9141", "43 00 00", ""},
      // Broken answers.
      {"a header line cut short", kClones[0], "CAN 11/500", "7E8 06 43 02 01", nullptr},
      {"a second unit's header cut short", kClones[0], "CAN 11/500", "7E8 04 43 01 01 33 00 00 00\\n7E9 06 43",
       nullptr},
      {"a length that lies long", kClones[0], "CAN 11/500", "7E8 07 43 02 01 33 02 34", nullptr},
      {"a length that lies short", kClones[0], "CAN 11/500", "7E8 04 43 02 01 33 02 34 00", nullptr},
      {"a missing consecutive frame", kClones[0], "CAN 11/500",
       "7E8 10 0E 43 06 01 33 02 01\\n7E8 22 01 71 04 20 00 00 00", nullptr},
      {"a missing numbered line", kClones[0], "CAN 11/500", "00E\\n0: 43 06 01 33 02 01\\n2: 01 71 04 20 00 00 00",
       nullptr},
      {"a count line that lies", kClones[0], "CAN 11/500", "014\\n0: 43 04 01 33 02 01\\n1: 01 71 04 20 00 00 00",
       nullptr},
      {"no data beside codes", kClones[0], "CAN 11/500", "43 01 01 33\\nNO DATA", nullptr},
      {"no data before codes", kClones[0], "CAN 11/500", "NO DATA\\n43 01 01 33", nullptr},
      {"a count that does not match", kClones[0], "CAN 11/500", "43 02 01 33", nullptr},
      {"an echo in other spacing", kClones[0], "CAN 11/500", "0 3\\n43 01 01 33", "0133"},
      {"garbage beside codes", kClones[0], "CAN 11/500", "43 01 01 33\\nXYZ", nullptr},
      {"a frame with a bad check byte", kClones[0], "ISO 9141", "48 6B 10 43 01 33 00 00 00 00 00", nullptr},
  };
  const std::string kStatus = "[[fault]]\nrequest = \"01 01\"\nkind = \"reply\"\ntext = \"41 01 82 07 65 04\"\n";
  for (const Case& c : cases) {
    Profile p{c.chip, c.bus};
    std::string faults = kStatus + "[[fault]]\nrequest = \"03\"\nkind = \"reply\"\ntext = \"" + c.answer + "\"\n";
    Outcome o = ReadAndClear(Toml(p, {{{"P0133", "P0234"}}}, faults));
    if (c.expected) {
      EXPECT_TRUE(o.listed) << c.what << "\n" << o.log;
      EXPECT_EQ(o.codes, c.expected) << c.what << "\n" << o.log;
    } else {
      EXPECT_FALSE(o.listed) << c.what << "\n" << o.log;
      EXPECT_TRUE(o.error) << c.what << "\n" << o.log;
    }
  }
}

// Answers to the clear, word for word.
TEST(CloneMatrix, ClearAnswersWordForWord) {
  struct Case {
    const char* what;
    Chip chip;
    const char* answer;
    bool cleared;
  } cases[] = {
      {"44", kElm323, "44", true},
      {"two units", kElm323, "44\\n44", true},
      {"a negative answer", kElm323, "7F 04 22", false},
      {"the echo", kClones[0], "04\\n44", true},
      {"the echo on the line", kClones[0], "0444", true},
      {"headers", kClones[0], "7E8 01 44 00 00 00 00 00 00", true},
      {"headers, 29-bit", kClones[0], "18 DA F1 10 01 44 00 00 00 00 00 00", true},
      {"a unit refuses, with headers", kClones[0], "7E8 01 44 00 00 00 00 00 00\\n7E9 03 7F 04 22 00 00 00 00", false},
      {"bus init", kClones[0], "BUS INIT: ...OK\\n44", true},
      {"no data", kClones[0], "NO DATA", false},
      // A unit that needs more time says so before it answers.
      {"more time asked for", kClones[0], "7F 04 78\\n44", true},
      {"more time asked for, with headers", kClones[0], "7E8 03 7F 04 78 00 00 00 00\\n7E8 01 44 00 00 00 00 00 00",
       true},
      {"more time asked for, then a refusal", kClones[0], "7F 04 78\\n7F 04 22", false},
      {"more time asked for, then nothing", kClones[0], "7F 04 78", false},
  };
  for (const Case& c : cases) {
    Profile p{c.chip, "CAN 11/500"};
    Outcome o = ReadAndClear(Toml(
        p, {{{"P0133"}}}, "[[fault]]\nrequest = \"04\"\nkind = \"reply\"\ntext = \"" + std::string(c.answer) + "\"\n"));
    EXPECT_EQ(o.clear == kCleared, c.cleared) << c.what << "\n" << o.log;
  }
}

// Line ends and bytes no scenario setting gives: a chip that answers with exactly these
// bytes, read and cleared.
TEST(CloneMatrix, ExactBytes) {
  // The lines of an answer fill the 255 characters kept exactly, up to a carriage
  // return: the unit that answers last is left off them, though its frame arrived.
  std::vector<int> message{0x43, 41};
  for (int i = 0; i < 41; i++) message.insert(message.end(), {1, i});
  std::string cut = "SEARCHING...\r43 00\r43 01 01 33\r43 00\r054";
  for (size_t at = 0, line = 0; at < message.size(); line++) {
    cut += "\r" + std::string(1, HexDigitOf(static_cast<unsigned>(line))) + ":";
    for (size_t k = 0; k < (line == 0 ? 6u : 7u); k++, at++) {
      char byte[4];
      std::snprintf(byte, sizeof byte, " %02X", at < message.size() ? message[at] & 255 : 0);
      cut += byte;
    }
  }
  cut += "\r43 01 07 41\r\r>";
  struct Case {
    const char* what;
    const char* identity;
    std::string status, codes, clear;
    const char* expected;  // nullptr: an error box
    bool cleared;
  } cases[] = {
      {"line feeds alone", "ELM327 v1.5", "41 01 82 07 65 04\n\n>", "43 02 01 33 02 34\n\n>", "44\n\n>", "01330234",
       true},
      {"line feeds before the returns", "ELM327 v1.5", "\n\r41 01 82 07 65 04\n\r\n\r>", "\n\r43 01 01 33\n\r\n\r>",
       "\n\r44\n\r>", "0133", true},
      {"the design's frame over two lines, line feeds alone", "ELM323 v2.0", "41 01 82 07 65 04\n\n>",
       "43 01 33\n00 00 00 00\n\n>", "44\n>", "0133", true},
      {"the design's frame and line feeds", "ELM323 v2.0", "41 01 82 07 65 04\r\n\r\n>",
       "43 01 33 00 00 00 00\r\n\r\n>", "44\r\n>", "0133", true},
      {"echo, line feeds", "ELM327 v2.1", "01 01\r\n41 01 82 07 65 04\r\n\r\n>", "03\r\n43 01 01 33\r\n\r\n>",
       "04\r\n44\r\n\r\n>", "0133", true},
      {"headers, line feeds alone", "ELM327 v1.5", "7E8 06 41 01 82 07 65 04 00\n\n>",
       "7E8 06 43 02 01 33 02 34 00\n\n>", "7E8 01 44 00 00 00 00 00 00\n\n>", "01330234", true},
      {"headers without blanks", "ELM327 v1.5", "7E80641018207650400\r\r>", "7E80643020133023400\r\r>",
       "7E80144000000000000\r\r>", "01330234", true},
      {"the echo on the answer's line", "ELM327 v1.5", "01 0141 01 82 07 65 04\r\r>", "0343 01 01 33\r\r>", "0444\r\r>",
       "0133", true},
      {"no line end before the prompt", "ELM327 v1.5", "41 01 82 07 65 04>", "43 01 01 33>", "44>", "0133", true},
      {"29-bit, lower case, searching", "ELM327 v1.5", "SEARCHING...\r18 da f1 10 06 41 01 82 07 65 04 00\r\r>",
       "18 da f1 10 06 43 02 01 3a 0b 0f 00\r\r>", "18 da f1 10 01 44 00 00 00 00 00 00\r\r>", "013A0B0F", true},
      {"a unit refuses, the other's frames cross", "ELM327 v1.5", "41 01 82 07 65 04\r41 01 81 00 00 00\r\r>",
       "7E8 10 0A 43 04 01 33 02 01\r7E9 03 7F 03 12 00 00 00 00\r7E8 21 01 71 04 20 00 00 00\r\r>",
       "7E8 01 44 00 00 00 00 00 00\r7E9 03 7F 04 22 00 00 00 00\r\r>", "0133020101710420", false},
      // A unit's status that cannot be read beside another's without codes: the codes
      // are asked for, not said to be none.
      {"a status cut short beside one without codes", "ELM327 v1.5",
       "7E8 06 41 01 00 07 65 04 00\r7E9 06 41 01 83\r\r>",
       "7E8 02 43 00 00 00 00 00 00\r7E9 06 43 02 01 33 02 34 00\r\r>", "44\r\r>", "01330234", true},
      {"a status line cut short, no headers", "ELM327 v1.5", "41 01 00 07 65 04\r41 01 8\r\r>",
       "43 00\r43 01 01 33\r\r>", "44\r\r>", "0133", true},
      {"lines cut at a line's end", "ELM327 v1.5", "41 01 82 07 65 04\r\r>", cut, "44\r\r>", nullptr, true},
      // NUL and 0xFF carry nothing, wherever a clone puts them.
      {"a NUL before the answer", "ELM327 v1.5", "41 01 82 07 65 04\r\r>", std::string("\0", 1) + "43 01 01 33\r\r>",
       "44\r\r>", "0133", true},
      {"NULs after each line and before the prompt", "ELM327 v1.5", std::string("41 01 82 07 65 04\r\0\r\0>", 22),
       std::string("43 01 01 33\r\0\r\0>", 16), std::string("44\r\0\r\0>", 7), "0133", true},
      // A slow bus's frame cut short: never a code made of its count byte.
      {"a slow frame cut short after the bus-init notice", "ELM327 v1.5", "BUS INIT: ...OK\r41 01 82 07 65 04\r\r>",
       "43 01 33 01\r\r>", "44\r\r>", nullptr, true},
      {"a slow frame cut short behind its header", "ELM327 v1.5", "48 6B 10 41 01 82 07 65 04 F7\r\r>",
       "48 6B 10 43 01 33 01 3B\r\r>", "48 6B 10 44 07\r\r>", nullptr, true},
      // CAN formatting left off in the adapter: the frames' protocol bytes shown.
      {"CAN formatting off", "ELM327 v1.5", "06 41 01 82 07 65 04 00\r\r>", "06 43 02 01 33 02 34 00\r\r>",
       "01 44 00 00 00 00 00 00\r\r>", "01330234", true},
      {"CAN formatting off, several frames and two units", "ELM327 v1.5",
       "06 41 01 82 07 65 04 00\r06 41 01 81 00 00 00 00\r\r>",
       "10 0A 43 04 01 33 02 01\r21 01 71 04 20 00 00 00\r04 43 01 07 41 00 00 00\r\r>",
       "01 44 00 00 00 00 00 00\r01 44 00 00 00 00 00 00\r\r>", "01330201017104200741", true},
      {"CAN formatting off, a unit refuses the clear", "ELM327 v1.5", "06 41 01 82 07 65 04 00\r\r>",
       "06 43 02 01 33 02 34 00\r\r>", "01 44 00 00 00 00 00 00\r03 7F 04 22 00 00 00 00\r\r>", "01330234", false},
      // Several frames without the labels, the count byte and the lengths agreeing.
      {"several frames without labels", "ELM327 v1.5", "41 01 84 07 65 04\r\r>",
       "43 04 01 33 02 01\r01 71 04 20 00 00 00\r\r>", "44\r\r>", "0133020101710420", true},
      {"without labels, a frame missing", "ELM327 v1.5", "41 01 85 07 65 04\r\r>",
       "43 05 01 33 02 01\r01 71 04 20\r\r>", "44\r\r>", nullptr, true},
      {"the clear's 44 then NULs", "ELM327 v1.5", "41 01 82 07 65 04\r\r>", "43 02 01 33 02 34\r\r>",
       std::string("44\0\0\0\r\r>", 8), "01330234", true},
      {"0xFF after each line", "ELM327 v1.5", "41 01 82 07 65 04\r\xFF\r>", "43 02 01 33 02 34\r\xFF\r>", "44\r\xFF\r>",
       "01330234", true},
  };
  for (const Case& c : cases) {
    testing_support::ProgramRun run({"/DEBUG"});
    testing_support::ScriptedElm elm(*run.machine);
    elm.On("ATZ", std::string("ATZ\r\r") + c.identity + "\r\r>");
    elm.On("ATE0", "ATE0\rOK\r\r>");
    elm.On("01 01", c.status);
    elm.On("03", c.codes);
    elm.On("04", c.clear);
    run.machine->uart(0).Plug(&elm);
    run.Keys({key::kEnter, key::kEsc, key::kDown, key::kEnter, key::kLeft, key::kEnter, key::kEnter, key::kEsc});
    EXPECT_EQ(run.Run(), 0) << c.what;
    std::string log = run.host.files["obd.log"];
    std::string codes = Between(log, "Troublecodes found: \"", "\"\r\n");
    if (c.expected) {
      EXPECT_NE(log.find("Troublecodes found"), std::string::npos) << c.what << "\n" << log;
      EXPECT_EQ(codes, c.expected) << c.what << "\n" << log;
    } else {
      EXPECT_EQ(log.find("Troublecodes found"), std::string::npos) << c.what << "\n" << log;
      EXPECT_NE(log.find("Error displayed: ["), std::string::npos) << c.what << "\n" << log;
    }
    size_t clear = log.find("Response to \"04\"");
    std::string said = clear == std::string::npos ? "" : Between(log.substr(clear), "Message displayed: \"", "\"\r\n");
    EXPECT_EQ(said == kCleared, c.cleared) << c.what << "\n" << log;
  }
}

}  // namespace
