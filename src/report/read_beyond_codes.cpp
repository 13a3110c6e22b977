/*
 * Asks the car for what its units say beyond their codes and writes it into each unit's inspection
 * part of the shared Report. Work goes in two stages: a service is first asked which IDs each unit
 * has, as support bits, and then only IDs that some unit claims are requested. An answer reaches
 * the readers through one pair of variables that the next request overwrites, so it is used up
 * before anything else is asked. Units are matched by the address the status reading stored, so
 * that reading has to come first. Each section ends with its own outcome, so one unit's failure
 * leaves the others' values in place.
 */
#include "base/globals.h"
#include "base/hex.h"
#include "elm/link.h"
#include "report/ask.h"

// The position in this table also indexes kPidLengths and each unit's pids, so a PID added or
// moved here has to be added or moved there too.
const uint8_t kInspectionPids[kInspectionPidCount] = {0x41, 0x30, 0x31, 0x4E, 0x21, 0x4D};

namespace {

// The data bytes of each PID's answer.
constexpr uint8_t kPidLengths[kInspectionPidCount] = {4, 1, 2, 2, 2, 2};

// Points into the message array that AskUnits lends out, not to a copy: after another Ask the same
// pointer shows the new answer.
QV_GLOBAL const UnitMessage* Answer;
QV_GLOBAL int AnswerCount;

bool Ask(const Str255& command, Section& section) { return AskUnits(command, section, Answer, AnswerCount); }

// The unit the status found at this address; -1 for one it did not.
int KnownUnit(const Str255& address) {
  // Adds no unit when the address is new, unlike FindUnit in read.cpp, so the unit list stays as
  // it was while these services are read.
  for (int i = 0; i < Report.unit_count; i++) {
    if (Report.units[i].address == address) return i;
  }
  return -1;
}

bool IsHexText(const Str255& text) {
  // Two digits make a byte, so an odd length is refused. An empty text passes, which is why the
  // callers check the length themselves.
  if (text.Length() % 2 != 0) return false;
  for (int i = 1; i <= text.Length(); i++) {
    if (!IsHexDigit(text[i])) return false;
  }
  return true;
}

bool Negative(const UnitMessage& m) { return Copy(m.data, 1, 2) == Str255("7F"); }

// `answer` `pid` and the bytes behind it, `length` of them (0: any number).
bool ReadPidMessage(const Str255& data, uint8_t answer, uint8_t pid, int length, Str255& bytes) {
  // The hex and length checks stand first because MessageByte is then asked only for bytes that
  // are there.
  if (!IsHexText(data) || data.Length() < 4 || MessageByte(data, 1) != answer || MessageByte(data, 2) != pid)
    return false;
  // Filled even when the length check below fails. With answer 41, PID 30 and length 1, "41300C"
  // gives "0C" and true, while "41300C00" gives "0C00" and false.
  bytes = Copy(data, 5, data.Length() - 4);
  return length == 0 || bytes.Length() == 2 * length;
}

void Fail(Section& section, const Str255& message) {
  section.outcome = Outcome::kFailed;
  section.message = message;
}

Str255 Quote(const Str255& text) { return Str255("\"") + text + "\""; }

// Index 0 is the highest bit of the first byte, so ID n sits at index n - 1. Index 31, for ID 20,
// is byte 3 shifted by 0, its lowest bit.
bool Bit(const uint8_t* bits, int index) { return (bits[index / 8] >> (7 - index % 8) & 1) != 0; }

// Support bits of a service (01 00, 09 00, 06 00...): each range of 32 read while a
// unit's last bit says another follows. `bits` of each unit has 4 bytes a range.
void ReadSupport(uint8_t service, int ranges, Section UnitInspection::*section, uint8_t* (*bits)(UnitInspection&)) {
  for (int range = 0; range < ranges; range++) {
    uint8_t base = static_cast<uint8_t>(0x20 * range);
    // The first range is asked unconditionally, as nothing is known yet; it also decides the
    // outcome of each unit's section.
    bool wanted = range == 0;
    for (int k = 0; k < Report.unit_count && !wanted; k++) {
      UnitInspection& unit = Report.units[k].inspection;
      // The last bit of the range before: for range 1 it is index 31, the bit of ID 20, which is
      // also the base of the next request.
      wanted = (unit.*section).outcome == Outcome::kRead && Bit(bits(unit), 32 * range - 1);
    }
    if (!wanted) return;
    Section asked{};
    if (!Ask(HexByte(service) + " " + HexByte(base), asked)) {
      // A later range that fails leaves its bits unset and keeps what the first range gave; only a
      // failed first range is the outcome of the section for every unit.
      if (range > 0) continue;
      for (int k = 0; k < Report.unit_count; k++) Report.units[k].inspection.*section = asked;
      return;
    }
    for (int i = 0; i < AnswerCount; i++) {
      int k = KnownUnit(Answer[i].unit);
      if (k < 0) continue;
      UnitInspection& unit = Report.units[k].inspection;
      Str255 bytes;
      // The older buses' service 09 may count its messages in front: 49 00 01 and four bytes.
      bool read = ReadPidMessage(Answer[i].data, static_cast<uint8_t>(service + 0x40), base, 0, bytes) &&
                  (bytes.Length() == 8 || (bytes.Length() == 10 && !Answer[i].can && service == 0x09));
      // Drops the message count, so that the four support bytes start at byte 1 in both forms.
      // When ReadPidMessage refused the message early, bytes is still empty and nothing is cut.
      if (bytes.Length() == 10) Delete(bytes, 1, 2);
      // Kept even for a refusal; ReadTestResults later chooses the layout of a test answer by it.
      if (range == 0) unit.can = Answer[i].can;
      if (read) {
        if (range == 0) (unit.*section).outcome = Outcome::kRead;
        for (int n = 0; n < 4; n++) bits(unit)[4 * range + n] = MessageByte(bytes, n + 1);
      } else if (range == 0 && Negative(Answer[i])) {
        (unit.*section).outcome = Outcome::kNotSupported;
      } else if (range == 0) {
        Fail(unit.*section, Str255("Not an answer to ") + Quote(HexByte(service) + " " + HexByte(base)) + ": " +
                                Quote(Answer[i].data));
      }
    }
    for (int k = 0; k < Report.unit_count; k++) {
      Section& unit = Report.units[k].inspection.*section;
      // Some unit answered, so one that stayed silent is taken not to have the service. Later
      // ranges leave the outcome alone.
      if (range == 0 && unit.outcome == Outcome::kNotAsked) unit.outcome = Outcome::kNotSupported;
    }
  }
}

uint8_t* PidBits(UnitInspection& unit) { return unit.support_bits; }
uint8_t* InfoBits(UnitInspection& unit) { return unit.info_bits; }

bool HasInfo(const UnitInspection& unit, uint8_t pid) {
  // Service 09 is asked for one range only, hence the limit of 32. PID 0 is kept out because it
  // would give index -1.
  return unit.info_support.outcome == Outcome::kRead && pid >= 1 && pid <= 32 && Bit(unit.info_bits, pid - 1);
}

// Asks `command` only if some unit says it has it; each unit's section says what came
// of it, and `each` reads the bytes of every unit that answered.
template <typename Get, typename Has, typename Each>
void AskWhereSupported(const Str255& command, Get section, Has has, Each each) {
  // The section of a unit without the ID changes only if it is still not asked, so an outcome from
  // an earlier request for the same section survives. The in-use counters need this, as two PIDs
  // share one section there.
  bool wanted = false;
  for (int k = 0; k < Report.unit_count; k++) {
    UnitInspection& unit = Report.units[k].inspection;
    if (has(unit)) {
      wanted = true;
    } else if (section(unit).outcome == Outcome::kNotAsked) {
      section(unit).outcome = Outcome::kNotSupported;
    }
  }
  if (!wanted) return;
  Section asked{};
  bool answered = Ask(command, asked);
  for (int k = 0; k < Report.unit_count; k++) {
    UnitInspection& unit = Report.units[k].inspection;
    if (!has(unit)) continue;
    if (!answered) {
      // Nobody answered, so each unit that claims the ID gets the outcome and message of the
      // request itself.
      section(unit) = asked;
      continue;
    }
    bool found = false, refused = false;
    for (int i = 0; i < AnswerCount; i++) {
      if (Answer[i].unit != Report.units[k].address) continue;
      if (Negative(Answer[i])) refused = true;
      found = true;
    }
    // One refusal among a unit's messages decides for the unit, even if others of its messages
    // carry data.
    if (refused) {
      section(unit).outcome = Outcome::kNotSupported;
    } else if (!found) {
      Fail(section(unit), Str255("The unit says it has ") + Quote(command) + " but did not answer it.");
    } else {
      // The callback has to set the section's outcome, for good answers and bad ones; nothing is
      // set after it.
      each(k, unit);
    }
  }
}

void ReadPids() {
  for (int p = 0; p < kInspectionPidCount; p++) {
    uint8_t pid = kInspectionPids[p];
    AskWhereSupported(
        Str255("01 ") + HexByte(pid), [p](UnitInspection& unit) -> Section& { return unit.pids[p].section; },
        [pid](const UnitInspection& unit) { return HasPid(unit, pid); },
        [p, pid](int k, UnitInspection& unit) {
          PidAnswer& value = unit.pids[p];
          for (int i = 0; i < AnswerCount; i++) {
            Str255 bytes;
            if (Answer[i].unit != Report.units[k].address) continue;
            // The first message of the right PID and length wins. One that does not fit is passed
            // over, and the section fails only when none is left.
            if (ReadPidMessage(Answer[i].data, 0x41, pid, kPidLengths[p], bytes)) {
              value.section.outcome = Outcome::kRead;
              value.length = kPidLengths[p];
              for (int n = 0; n < value.length; n++) value.bytes[n] = MessageByte(bytes, n + 1);
              return;
            }
          }
          Fail(value.section, Str255("Not an answer to \"01 ") + HexByte(pid) + "\".");
        });
  }
}

// Each message of a unit's answer to 09 `pid`, joined: on CAN one message that counts
// its items; on the older buses numbered messages of four bytes, in their order.
bool JoinInfo(int k, uint8_t pid, Str255& bytes, int& items) {
  const Str255& address = Report.units[k].address;
  Str255 parts[kMaxUnitMessages];
  int count = 0;
  bool can = false;
  for (int i = 0; i < AnswerCount; i++) {
    if (Answer[i].unit != address) continue;
    Str255 data;
    // At least one byte has to follow the PID: the item count on CAN, the message number on the
    // older buses. One unreadable message spoils the whole answer.
    if (!ReadPidMessage(Answer[i].data, 0x49, pid, 0, data) || data.Length() < 2) return false;
    can = Answer[i].can;
    if (count < kMaxUnitMessages) parts[count] = data;
    count++;
  }
  if (count == 0) return false;
  bytes = Str255();
  if (can) {
    // The count byte is cut off, so the callers get the items alone, as they do from the numbered
    // messages below.
    items = MessageByte(parts[0], 1);
    bytes = Copy(parts[0], 3, parts[0].Length() - 2);
    return count == 1;
  }
  items = count;
  // Looks for the numbers 1 to count, whatever order the messages came in: 2, 1, 3 is joined as 1,
  // 2, 3. A gap or a repeated number fails, since two messages both numbered 1 leave no message 2.
  for (int n = 1; n <= count; n++) {
    int found = -1;
    for (int i = 0; i < count; i++) {
      if (parts[i].Length() == 10 && MessageByte(parts[i], 1) == n) found = i;
    }
    if (found < 0) return false;
    bytes += Copy(parts[found], 3, 8);
  }
  return true;
}

// Characters of a text item: its zeros are padding; anything else unprintable is no text.
bool TextOf(const Str255& bytes, int from, int length, Str255& text) {
  // `from` counts bytes from 1. Zeros are skipped wherever they stand, so an item of zeros only
  // gives an empty text and true. On false the text may hold the characters before the bad one.
  text = Str255();
  for (int n = 0; n < length; n++) {
    uint8_t c = MessageByte(bytes, from + n);
    if (c == 0) continue;
    if (c < ' ' || c >= 0x7F) return false;
    text += c;
  }
  return true;
}

Section& CalibrationSection(UnitInspection& unit) { return unit.calibration; }
Section& CvnSection(UnitInspection& unit) { return unit.cvn; }
Section& NameSection(UnitInspection& unit) { return unit.name; }
Section& InUseSection(UnitInspection& unit) { return unit.in_use; }

void WrongAnswer(Section& section, uint8_t pid) {
  Fail(section, Str255("The unit's answer to \"09 ") + HexByte(pid) + "\" could not be read.");
}

void ReadVehicleInfo() {
  // The support bits come first: HasInfo says no for every PID until info_support is read.
  ReadSupport(0x09, 1, &UnitInspection::info_support, InfoBits);
  AskWhereSupported(
      "09 04", CalibrationSection, [](const UnitInspection& unit) { return HasInfo(unit, 0x04); },
      [](int k, UnitInspection& unit) {
        Str255 bytes;
        int items = 0;
        // An ID is 16 bytes, 32 digits. With 64 digits count is 2, and the second ID starts at
        // byte 17.
        bool read = JoinInfo(k, 0x04, bytes, items) && bytes.Length() % 32 == 0 && bytes.Length() > 0;
        int count = bytes.Length() / 32;
        for (int n = 0; read && n < count && n < kMaxCalibrations; n++)
          read = TextOf(bytes, 1 + 16 * n, 16, unit.calibration_ids[n]);
        if (!read) return WrongAnswer(unit.calibration, 0x04);
        unit.calibration.outcome = Outcome::kRead;
        // IDs beyond kMaxCalibrations are dropped without a note, and the section still counts as
        // read.
        unit.calibration_count = count < kMaxCalibrations ? count : kMaxCalibrations;
      });
  AskWhereSupported(
      "09 06", CvnSection, [](const UnitInspection& unit) { return HasInfo(unit, 0x06); },
      [](int k, UnitInspection& unit) {
        Str255 bytes;
        int items = 0;
        if (!JoinInfo(k, 0x06, bytes, items) || bytes.Length() % 8 != 0 || bytes.Empty())
          return WrongAnswer(unit.cvn, 0x06);
        unit.cvn.outcome = Outcome::kRead;
        unit.cvn_count = 0;
        for (int n = 0; n < bytes.Length() / 8 && n < kMaxCalibrations; n++) {
          uint32_t cvn = 0;
          // The highest byte comes first: 12 34 56 78 becomes 0x12345678.
          for (int pos = 1; pos <= 4; pos++) cvn = cvn << 8 | MessageByte(bytes, 4 * n + pos);
          unit.cvns[unit.cvn_count++] = cvn;
        }
      });
  AskWhereSupported(
      "09 0A", NameSection, [](const UnitInspection& unit) { return HasInfo(unit, 0x0A); },
      [](int k, UnitInspection& unit) {
        Str255 bytes;
        int items = 0;
        // The name has a fixed field of 20 bytes, 40 digits; a shorter name fills it with zeros,
        // which TextOf leaves out.
        if (!JoinInfo(k, 0x0A, bytes, items) || bytes.Length() != 40 || !TextOf(bytes, 1, 20, unit.name_text))
          return WrongAnswer(unit.name, 0x0A);
        unit.name.outcome = Outcome::kRead;
      });
  // A unit has one of the two counters, spark or compression; the second is not asked
  // of a unit that answered the first.
  for (uint8_t pid : {static_cast<uint8_t>(0x08), static_cast<uint8_t>(0x0B)}) {
    // A unit with only 0B is marked not supported in the first round and read in the second, where
    // the callback replaces that outcome. If 08 could not be read and the unit claims 0B as well,
    // 0B still gets its turn.
    AskWhereSupported(
        Str255("09 ") + HexByte(pid), InUseSection,
        [pid](const UnitInspection& unit) { return HasInfo(unit, pid) && unit.in_use.outcome != Outcome::kRead; },
        [pid](int k, UnitInspection& unit) {
          Str255 bytes;
          int items = 0;
          // Counters are two bytes each, four digits, and at least two of them are required.
          if (!JoinInfo(k, pid, bytes, items) || bytes.Length() % 4 != 0 || bytes.Length() < 8)
            return WrongAnswer(unit.in_use, pid);
          unit.in_use.outcome = Outcome::kRead;
          unit.in_use_compression = pid == 0x0B;
          unit.counter_count = 0;
          for (int n = 0; n < bytes.Length() / 4 && n < kMaxCounters; n++)
            unit.counters[unit.counter_count++] =
                static_cast<uint16_t>(MessageByte(bytes, 2 * n + 1) << 8 | MessageByte(bytes, 2 * n + 2));
        });
  }
}

uint8_t* TestBits(UnitInspection& unit) { return unit.test_bits; }

// `pos` is a byte position counted from 1, the high byte first: 01 2C gives 300.
uint16_t Word(const Str255& data, int pos) {
  return static_cast<uint16_t>(MessageByte(data, pos) << 8 | MessageByte(data, pos + 1));
}

// On CAN: 46, then records of nine bytes, each its monitor ID, test ID, unit and
// scaling ID, the value, the minimum and the maximum.
bool ReadCanTests(const Str255& data, uint8_t mid, UnitInspection& unit) {
  int bytes = data.Length() / 2;
  // The 46 and whole records of nine bytes: 10 bytes hold one record, 19 hold two, at bytes 2 and
  // 11.
  if (!IsHexText(data) || bytes < 10 || (bytes - 1) % 9 != 0 || MessageByte(data, 1) != 0x46) return false;
  // All monitor IDs are checked before the first result is stored, so a message that is refused
  // adds nothing to the unit.
  for (int at = 2; at + 8 <= bytes; at += 9) {
    if (MessageByte(data, at) != mid) return false;
  }
  // Once kMaxTests results are kept the rest are dropped, and the message still counts as read.
  for (int at = 2; at + 8 <= bytes && unit.test_count < kMaxTests; at += 9) {
    TestResult& result = unit.results[unit.test_count++];
    result = TestResult{mid,
                        MessageByte(data, at + 1),
                        MessageByte(data, at + 2),
                        Word(data, at + 3),
                        Word(data, at + 5),
                        Word(data, at + 7),
                        false,
                        false};
  }
  return true;
}

// On the older buses: 46, the test ID, the component ID (bit 7: the limit is a
// minimum), the value and the limit.
bool ReadOlderTest(const Str255& data, uint8_t tid, UnitInspection& unit) {
  if (!IsHexText(data) || data.Length() != 14 || MessageByte(data, 1) != 0x46 || MessageByte(data, 2) != tid)
    return false;
  // Tested only after the message proved well formed, so a full list is not reported as a test
  // that could not be read.
  if (unit.test_count == kMaxTests) return true;
  uint8_t component = MessageByte(data, 3);
  // A component byte of 81 means component 1 with a minimum. The side that has no limit is stored
  // as 0, and the last two fields tell a reader of the result which side counts.
  bool minimum = (component & 0x80) != 0;
  uint16_t limit = Word(data, 6);
  unit.results[unit.test_count++] = TestResult{static_cast<uint8_t>(component & 0x7F),
                                               tid,
                                               0,
                                               Word(data, 4),
                                               minimum ? limit : static_cast<uint16_t>(0),
                                               minimum ? static_cast<uint16_t>(0) : limit,
                                               true,
                                               minimum};
  return true;
}

void ReadTestResults() {
  // Eight ranges of 32 cover every one-byte ID.
  ReadSupport(0x06, 8, &UnitInspection::test_support, TestBits);
  for (int k = 0; k < Report.unit_count; k++) {
    UnitInspection& unit = Report.units[k].inspection;
    // The tests begin with the outcome of the support request, so a unit that refused or failed
    // there shows the same here. The count restarts at 0 because the readers append.
    unit.tests = unit.test_support;
    unit.test_count = 0;
  }
  for (int id = 1; id < 256; id++) {
    // Multiples of 20 hex are the support requests themselves, already asked by ReadSupport, and
    // not tests.
    if (id % 0x20 == 0) continue;
    bool wanted = false;
    for (int k = 0; k < Report.unit_count; k++) {
      const UnitInspection& unit = Report.units[k].inspection;
      wanted = wanted || (unit.test_support.outcome == Outcome::kRead && Bit(unit.test_bits, id - 1));
    }
    if (!wanted) continue;
    Str255 command = Str255("06 ") + HexByte(static_cast<uint8_t>(id));
    Section asked{};
    bool answered = Ask(command, asked);
    for (int k = 0; k < Report.unit_count; k++) {
      UnitInspection& unit = Report.units[k].inspection;
      // This loop runs even when the request failed, so that each unit claiming the ID gets the
      // note below.
      if (unit.test_support.outcome != Outcome::kRead || !Bit(unit.test_bits, id - 1)) continue;
      bool read = false;
      for (int i = 0; answered && i < AnswerCount; i++) {
        if (Answer[i].unit != Report.units[k].address) continue;
        uint8_t byte = static_cast<uint8_t>(id);
        read = unit.can ? ReadCanTests(Answer[i].data, byte, unit) : ReadOlderTest(Answer[i].data, byte, unit);
        // Results from the unit's earlier messages stay in the list; only the note tells that
        // something is missing.
        if (!read) break;
      }
      // The outcome stays read, since other tests may be good. A later failure replaces the
      // message, so it names the last command that failed.
      if (!read) unit.tests.message = Str255("Not every test could be read: ") + Quote(command) + ".";
    }
  }
}
}  // namespace

bool HasPid(const UnitInspection& unit, uint8_t pid) {
  // 96 is the three ranges that ReadInspection asks for, and the two have to change together. PID
  // 0 would give index -1.
  return unit.support.outcome == Outcome::kRead && pid >= 1 && pid <= 96 && Bit(unit.support_bits, pid - 1);
}

long PidNumber(const PidAnswer& answer) {
  // Two bytes are joined high byte first: 01 2C is 300. Of a longer answer only the first two
  // bytes count.
  return answer.length == 1 ? answer.bytes[0] : answer.bytes[0] * 256L + answer.bytes[1];
}

void ReadInspection() {
  if (Report.status.outcome != Outcome::kRead) {
    for (int k = 0; k < Report.unit_count; k++) {
      UnitInspection& unit = Report.units[k].inspection;
      Section not_asked{Outcome::kNotAsked, "Not asked: the car did not answer its status."};
      // Each section gets the reason in words, so that none is left without an explanation.
      unit.support = unit.info_support = unit.calibration = unit.cvn = unit.name = unit.in_use = unit.tests = not_asked;
      for (PidAnswer& value : unit.pids) value.section = not_asked;
    }
    return;
  }
  // Has to run before ReadPids, which asks only for PIDs that HasPid finds in these bits.
  ReadSupport(0x01, 3, &UnitInspection::support, PidBits);
  ReadPids();
  ReadVehicleInfo();
  ReadTestResults();
}
