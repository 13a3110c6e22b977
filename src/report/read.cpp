#include "report/read.h"

#include "base/globals.h"
#include "base/hex.h"
#include "base/settings.h"
#include "elm/code_reply.h"
#include "elm/link.h"
#include "elm/plain_reply.h"
#include "obd/pids.h"
#include "pc/api.h"
#include "report/ask.h"
#include "report/unit_messages.h"

QV_GLOBAL CarReport Report;

namespace {

// The blocks of 32 PIDs a unit may say it keeps in a freeze frame: 01-20 to C1-E0.
constexpr int kSupportBlocks = 7;

QV_GLOBAL UnitMessage Messages[kMaxUnitMessages];
QV_GLOBAL bool HeadersOn;
// Off for one request the headers made too long; on again before the next.
QV_GLOBAL bool HeadersOffForNow;
// The adapter would not turn them on again: nothing more can be told apart by unit.
QV_GLOBAL bool HeadersLost;
QV_GLOBAL int MessageCount;
// The last answer filled all the link keeps and lost its end: too long, not malformed.
QV_GLOBAL bool AnswerCut;

void Fail(Section& section, const Str255& message) {
  section.outcome = Outcome::kFailed;
  section.message = message;
}

Str255 Quote(const Str255& text) { return Str255("\"") + text + "\""; }

void StripNotices() {
  StripSearchNotice(ElmReply);
  if (Copy(ElmReply, 1, 13) == Str255("BUSINIT:...OK")) Delete(ElmReply, 1, 13);
}

void NotAsked(Section& section, const Str255& why) {
  section.outcome = Outcome::kNotAsked;
  section.message = why;
}

// A command and its answer, without the noise bytes some clones send and without the
// echo of a clone that keeps it on whatever it was told, as quivelan drops it.
bool Exchange(const Str255& command) {
  bool answered = SendCommand(command);
  DropNoise(ElmReply);
  Str255 echo = CommandEcho(command), line;
  int pos = 1;
  if (!echo.Empty() && NextReplyLine(ElmReplyLines, pos, line) && UpperCase(line) == echo &&
      UpperCase(Copy(ElmReply, 1, echo.Length())) == echo) {
    Delete(ElmReplyLines, 1, pos - 1);
    Delete(ElmReply, 1, echo.Length());
    pos = 1;
    NextReplyLine(ElmReplyText, pos, line);
    Delete(ElmReplyText, 1, pos - 1);
  }
  return answered;
}

bool Confirmed(const Str255& command) { return Exchange(command) && ElmReply == Str255("OK"); }

Str255 UnknownAnswer() { return Str255("An answer the report does not know: ") + Quote(ElmReply); }

// The chip's error word said in words, or the answer quoted.
void FailOnAnswer(Section& section) {
  Str255 message;
  if (!ExplainErrorReply(message)) message = UnknownAnswer();
  Fail(section, message);
}

// One request, its answer split by unit into Messages. False with the section's outcome
// set when no unit answered with a frame.
bool AskOnce(const Str255& command, Section& section) {
  MessageCount = 0;
  AnswerCut = false;
  if (HeadersOffForNow) {
    HeadersOffForNow = false;
    HeadersLost = !Confirmed("AT H1");
    HeadersOn = !HeadersLost;
  }
  if (HeadersLost) {
    NotAsked(section, "Not asked: the adapter would not show which unit answers again (\"AT H1\").");
    return false;
  }
  if (!Exchange(command)) {
    Fail(section, Str255("No answer from the adapter in time to ") + Quote(command) + ".");
    return false;
  }
  StripNotices();
  if (ElmReply.Empty()) {
    Fail(section, Str255("An empty answer to ") + Quote(command) + ".");
    return false;
  }
  Str255 why;
  UnitSplit split =
      SplitUnitMessages(ElmReplyLineList, ElmReplyLineCount, ElmReplyLinesLost, command, Messages, MessageCount, &why);
  if (split == UnitSplit::kMessages && MessageCount > 0) {
    section.outcome = Outcome::kRead;
    return true;
  }
  if (split == UnitSplit::kMalformed) {
    AnswerCut = ElmReplyLinesLost;
    // The reason first: the answer quoted may be cut where the message ends.
    Fail(section, Str255("The answer to ") + Quote(command) + " could not be read, " + why + ": " + Quote(ElmReply));
    return false;
  }
  ElmReply = UpperCase(ElmReply);
  if (ElmReply == Str255("NODATA")) {
    section.outcome = Outcome::kNotSupported;
    return false;
  }
  FailOnAnswer(section);
  return false;
}

// A request that failed is asked once more before its section gives up: a bus busy for
// a moment, an answer garbled on the line, a unit still waking. NO DATA is a service the
// car lacks, except to the status, which every unit has. The clear is not sent twice,
// nor an answer too long to keep asked again the same way.
bool Ask(const Str255& command, Section& section) {
  if (AskOnce(command, section)) return true;
  bool failed =
      section.outcome == Outcome::kFailed || (section.outcome == Outcome::kNotSupported && command == Str255("01 01"));
  if (!failed || AnswerCut || HeadersLost || command == Str255("04")) return false;
  Str255 first = section.outcome == Outcome::kFailed ? section.message : Str255("NO DATA");
  section = Section{};
  if (!AskOnce(command, section)) return false;
  section.message = Str255("Read when asked again; the first time: ") + first;
  return true;
}

bool Negative(const UnitMessage& m) { return Copy(m.data, 1, 2) == Str255("7F"); }

int FindUnit(const Str255& address) {
  for (int i = 0; i < Report.unit_count; i++) {
    if (Report.units[i].address == address) return i;
  }
  if (Report.unit_count == kMaxUnits) {
    Report.units_left_out = true;
    return -1;
  }
  UnitReport& u = Report.units[Report.unit_count];
  u = UnitReport{};
  u.address = address;
  return Report.unit_count++;
}

// After a service that some unit answered, the units that did not: no such service.
void MarkSilent(Section UnitReport::*section) {
  for (int i = 0; i < Report.unit_count; i++) {
    Section& unit = Report.units[i].*section;
    if (unit.outcome == Outcome::kNotAsked) unit.outcome = Outcome::kNotSupported;
  }
}

// The car-wide outcome given to every unit: not supported, failed, not asked.
void ShareOutcome(const Section& car, Section UnitReport::*section) {
  for (int i = 0; i < Report.unit_count; i++) Report.units[i].*section = car;
}

bool CarAnswered(Section& car, Section UnitReport::*section) {
  bool any = false, all_refused = true;
  for (int i = 0; i < Report.unit_count; i++) {
    Outcome o = (Report.units[i].*section).outcome;
    if (o == Outcome::kRead || o == Outcome::kFailed) all_refused = false;
    if (o != Outcome::kNotAsked) any = true;
  }
  if (any && all_refused) car.outcome = Outcome::kNotSupported;
  return car.outcome == Outcome::kRead;
}

void ReadStatus(Section& car, Section UnitReport::*section, bool UnitReport::*lamp, uint8_t UnitReport::*count,
                bool readiness) {
  if (!Ask("01 01", car)) {
    // Every OBD-II unit has its status: NO DATA is no unit answering (the ignition off,
    // the cable), not a service this car lacks.
    if (car.outcome == Outcome::kNotSupported) {
      Str255 message;
      ExplainErrorReply(message);
      Fail(car, message);
    }
    ShareOutcome(car, section);
    return;
  }
  for (int i = 0; i < MessageCount; i++) {
    int k = FindUnit(Messages[i].unit);
    if (k < 0) continue;
    UnitReport& u = Report.units[k];
    uint8_t bytes[3];
    if (Negative(Messages[i])) {
      (u.*section).outcome = Outcome::kNotSupported;
    } else if (ReadStatusMessage(Messages[i].data, u.*lamp, u.*count, bytes)) {
      (u.*section).outcome = Outcome::kRead;
      for (int n = 0; n < 3; n++) (readiness ? u.readiness : u.readiness_after_clear)[n] = bytes[n];
    } else {
      Fail(u.*section, Str255("Not a status: ") + Quote(Messages[i].data));
    }
  }
  MarkSilent(section);
  CarAnswered(car, section);
}

// A CAN message as the chip shows it with the headers off, which is how the readers of
// code answers take it: one line, or the byte count and numbered lines of six bytes,
// then seven.
Str255 PlainCanLines(const Str255& message) {
  const Str255 cr = Str255::Char(13);
  int bytes = message.Length() / 2;
  if (bytes <= 7) return message + cr;
  Str255 lines = Str255::Char(HexDigitOf(bytes >> 8)) + HexByte(static_cast<uint8_t>(bytes & 255)) + cr;
  int pos = 1;
  for (int index = 0; pos <= message.Length(); index++) {
    int take = index == 0 ? 6 : 7;
    lines += Str255::Char(HexDigitOf(index)) + ":" + Copy(message, pos, 2 * take) + cr;
    pos += 2 * take;
  }
  return lines;
}

// One unit's answer to a service of codes, by the module that reads the stored ones.
// On the slow buses each frame is tidied by itself: the frames of a unit with many codes
// together are more than a string keeps.
void ReadUnitCodes(const Str255& address, uint8_t answer, Section& section, Str255& codes) {
  Str255 message;
  bool can = false, read = true, full = false;
  int count = 0;
  codes = Str255();
  for (int i = 0; i < MessageCount; i++) {
    if (Messages[i].unit != address) continue;
    if (Negative(Messages[i])) {
      section.outcome = Outcome::kNotSupported;
      return;
    }
    can = Messages[i].can;
    message = Messages[i].data;
    count++;
    if (can) continue;
    Str255 frame = message;
    if (frame.Length() != 14 || Copy(frame, 1, 2) != AnswerHeader(answer) || !TidyCodeFrames(frame, answer)) {
      read = false;
    } else if (codes.Length() + frame.Length() > Str255::kMax) {
      full = true;
    } else {
      codes += frame;
    }
  }
  if (can) read = count == 1 && ReadCanCodeReply(PlainCanLines(message), answer, codes) == CanCodeReply::kCodes;
  if (!read) {
    codes = Str255();
    Fail(section, "The unit's answer held a wrong number of bytes; its codes are not shown.");
  } else if (full) {
    codes = Str255();
    Fail(section, "The unit sent more codes than the report keeps (63); its codes are not shown.");
  } else {
    section.outcome = Outcome::kRead;
  }
}

// An answer of codes too long to keep with the headers on, each frame longer with
// them, asked again without: only of a car with one unit, whose answer then cannot be
// another's, and read as the menus read it. False when not asked again.
bool AskAgainWithoutHeaders(const Str255& command, uint8_t answer, Section& car, Str255& codes) {
  if (!AnswerCut || Report.unit_count != 1 || !OnlyFramesOf(ElmReplyLines, command, Report.units[0].address))
    return false;
  // Whatever the adapter did with it, the headers on again, confirmed, before the next
  // request: an answer without them would be read as frames with them.
  HeadersOffForNow = true;
  if (!Confirmed("AT H0")) return false;
  HeadersOn = false;
  if (!Exchange(command)) {
    Fail(car, Str255("No answer from the adapter in time to ") + Quote(command) + ", asked again without the headers.");
    return true;
  }
  // The link keeps 255 characters, which no whole answer of frames fills.
  bool cut = ElmReply.Length() >= Str255::kMax;
  CodeAnswer read = ReadCodeAnswer(command, answer);
  if (cut) {
    Fail(car, Str255("The answer to ") + Quote(command) +
                  " is longer than the report can keep, with the headers off too; its codes are not shown.");
  } else if (read == CodeAnswer::kCodes) {
    codes = ElmReply;
    car.outcome = Outcome::kRead;
    car.message = "Read again with the headers off: with them the answer was longer than the report can keep.";
  } else if (read == CodeAnswer::kWrongLength) {
    Fail(car, "The unit's answer held a wrong number of bytes; its codes are not shown.");
  } else if (read == CodeAnswer::kEmpty) {
    Fail(car, Str255("An empty answer to ") + Quote(command) + ", asked again without the headers.");
  } else {
    FailOnAnswer(car);
  }
  return true;
}

void ReadCodes(const Str255& command, uint8_t answer, Section& car, Section UnitReport::*section,
               Str255 UnitReport::*codes) {
  if (!Ask(command, car)) {
    Str255 list;
    bool again = AskAgainWithoutHeaders(command, answer, car, list);
    ShareOutcome(car, section);
    if (again && car.outcome == Outcome::kRead) Report.units[0].*codes = list;
    return;
  }
  for (int i = 0; i < MessageCount; i++) {
    int k = FindUnit(Messages[i].unit);
    if (k < 0 || (Report.units[k].*section).outcome != Outcome::kNotAsked) continue;
    ReadUnitCodes(Messages[i].unit, answer, Report.units[k].*section, Report.units[k].*codes);
  }
  MarkSilent(section);
  CarAnswered(car, section);
}

// The support bits of one block of 32 PIDs of frame 0, for each unit that says it has
// the block; false when the car did not answer.
bool ReadFreezeSupport(uint8_t base, Section& section, FreezeValue support[kMaxUnits][kSupportBlocks]) {
  Str255 command = Str255("02 ") + Copy(AnswerHeader(base), 1, 2) + " 00";
  if (!Ask(command, section)) return false;
  for (int i = 0; i < MessageCount; i++) {
    int k = FindUnit(Messages[i].unit);
    if (k < 0) continue;
    bool block_said = base == 0 || FreezePidSupported(support[k][base / 32 - 1], base);
    if (!block_said) continue;
    FreezeValue bits;
    if (Negative(Messages[i])) {
      if (base == 0) Report.units[k].freeze.outcome = Outcome::kNotSupported;
    } else if (ReadFreezeMessage(Messages[i].data, base, bits) && bits.length == 4) {
      support[k][base / 32] = bits;
      if (base == 0) Report.units[k].freeze.outcome = Outcome::kRead;
    } else if (base == 0) {
      Fail(Report.units[k].freeze, Str255("Not an answer to \"") + command + "\": " + Quote(Messages[i].data));
    }
  }
  return true;
}

bool AnyUnitHas(const FreezeValue support[kMaxUnits][kSupportBlocks], int pid) {
  for (int k = 0; k < Report.unit_count; k++) {
    if (FreezePidSupported(support[k][(pid - 1) / 32], static_cast<uint8_t>(pid))) return true;
  }
  return false;
}

// Each unit's support bits for frame 0, block after block, then the code that stored
// it, then every value the units kept that has a meaning.
void ReadFreezeFrame() {
  Section& car = Report.freeze;
  FreezeValue support[kMaxUnits][kSupportBlocks] = {};
  if (!ReadFreezeSupport(0x00, car, support)) {
    ShareOutcome(car, &UnitReport::freeze);
    return;
  }
  MarkSilent(&UnitReport::freeze);
  if (!CarAnswered(car, &UnitReport::freeze)) return;
  for (int base = 0x20; base < 32 * kSupportBlocks; base += 0x20) {
    if (!AnyUnitHas(support, base)) break;
    Section block{};
    if (!ReadFreezeSupport(static_cast<uint8_t>(base), block, support)) break;
  }

  Section code_section{};
  if (Ask("02 02 00", code_section)) {
    for (int i = 0; i < MessageCount; i++) {
      int k = FindUnit(Messages[i].unit);
      FreezeValue code;
      if (k >= 0 && ReadFreezeMessage(Messages[i].data, 0x02, code) && code.length == 2) {
        Str255& raw = Report.units[k].freeze_code;
        raw = Str255();
        for (int n = 0; n < 2; n++) {
          raw += HexByte(code.bytes[n]);
        }
      }
    }
  }

  for (int pid = 0x03; pid < 32 * kSupportBlocks; pid++) {
    if (pid % 32 == 0 || !obd::FindPid(static_cast<uint8_t>(pid)) || !AnyUnitHas(support, pid)) continue;
    Str255 command = Str255("02 ") + Copy(AnswerHeader(static_cast<uint8_t>(pid)), 1, 2) + " 00";
    Section value_section{};
    if (!Ask(command, value_section)) {
      for (int k = 0; k < Report.unit_count; k++) {
        if (FreezePidSupported(support[k][(pid - 1) / 32], static_cast<uint8_t>(pid)))
          Report.units[k].freeze.message = Str255("Not every value could be read: ") + command + ".";
      }
      continue;
    }
    for (int i = 0; i < MessageCount; i++) {
      int k = FindUnit(Messages[i].unit);
      if (k < 0 || !FreezePidSupported(support[k][(pid - 1) / 32], static_cast<uint8_t>(pid))) continue;
      UnitReport& u = Report.units[k];
      FreezeValue value;
      if (u.value_count < kMaxFreezeValues && ReadFreezeMessage(Messages[i].data, static_cast<uint8_t>(pid), value))
        u.values[u.value_count++] = value;
    }
  }
}

void ReadVin() {
  Section& car = Report.vin;
  if (!Ask("09 02", car)) {
    ShareOutcome(car, &UnitReport::vin);
    return;
  }
  for (int i = 0; i < MessageCount; i++) {
    int k = FindUnit(Messages[i].unit);
    if (k < 0 || Report.units[k].vin.outcome != Outcome::kNotAsked) continue;
    UnitReport& u = Report.units[k];
    if (Negative(Messages[i])) {
      u.vin.outcome = Outcome::kNotSupported;
      continue;
    }
    Str255 parts[5];
    int count = 0;
    for (int j = i; j < MessageCount && count <= 5; j++) {
      if (Messages[j].unit != Messages[i].unit) continue;
      if (count < 5) parts[count] = Messages[j].data;
      count++;
    }
    if (JoinVin(parts, count, u.vin_text)) {
      u.vin.outcome = Outcome::kRead;
    } else {
      Fail(u.vin, "The unit's answer is not a VIN of 17 characters.");
    }
  }
  MarkSilent(&UnitReport::vin);
  CarAnswered(car, &UnitReport::vin);
}

}  // namespace

bool AskUnits(const Str255& command, Section& section, const UnitMessage*& messages, int& count) {
  bool answered = Ask(command, section);
  messages = Messages;
  count = MessageCount;
  return answered;
}

const char* UnitRole(const Str255& address) {
  if (address == Str255("7E8") || address == Str255("18DAF110") || address == Str255("10")) return "engine";
  if (address == Str255("7E9") || address == Str255("18DAF118") || address == Str255("18")) return "transmission";
  return "";
}

void ReadAdapter() {
  // The computer's own clock: a report of the simulated car on the virtual clock would
  // otherwise carry a time of day nobody read it at.
  pc::GetHostDateTime(Report.year, Report.month, Report.day, Report.hour, Report.minute, Report.second);
  Report.simulated = pc::LineSimulated(ElmPort);

  if (Exchange("ATI")) {
    Str255 line;
    int pos = 1;
    NextReplyLine(ElmReplyText, pos, line);
    Report.identity = line;
  }
  Report.elm327 = Elm327Family;
  if (!Report.elm327) {
    NotAsked(Report.voltage, "not asked: only an ELM327 has it");
  } else if (!Exchange("AT RV")) {
    Fail(Report.voltage, "No answer from the adapter in time to \"AT RV\".");
  } else if (ReadVoltage(ElmReply, Report.volts)) {
    Report.voltage.outcome = Outcome::kRead;
  } else {
    Fail(Report.voltage, UnknownAnswer());
  }
}

void ReadCar() {
  // Every answer with the address of the unit that sent it.
  bool headers = Confirmed("AT H1");
  HeadersOn = headers;
  if (!headers) {
    Fail(Report.status, "The adapter would not show which unit answers (\"AT H1\"); the car was not read.");
  } else {
    ReadStatus(Report.status, &UnitReport::status, &UnitReport::lamp, &UnitReport::count, true);
    if (Report.units_left_out && Report.status.outcome == Outcome::kRead && Report.status.message.Empty())
      Report.status.message = "More units answered than the report keeps (8); the others are not shown.";
  }
  if (!Report.elm327) {
    NotAsked(Report.protocol, "not asked: only an ELM327 has it");
  } else if (!Exchange("AT DPN")) {
    Fail(Report.protocol, "No answer from the adapter in time to \"AT DPN\".");
  } else if (ReadProtocolNumber(ElmReply, Report.protocol_automatic, Report.protocol_number)) {
    Report.protocol.outcome = Outcome::kRead;
    // J1850, ISO 9141, ISO 14230: what comes without headers is never CAN's.
    if (Report.protocol_number >= 1 && Report.protocol_number <= 5) SlowBus = true;
  } else {
    Fail(Report.protocol, UnknownAnswer());
  }

  if (Report.status.outcome != Outcome::kRead) {
    // A car that does not answer its status answers nothing else: each of the rest
    // would only wait out its time.
    Str255 why = "Not asked: the car did not answer its status.";
    Section* rest[] = {&Report.stored, &Report.pending, &Report.permanent, &Report.freeze, &Report.vin};
    for (Section* section : rest) NotAsked(*section, why);
    return;
  }
  ReadCodes("03", kStoredCodesAnswer, Report.stored, &UnitReport::stored, &UnitReport::stored_codes);
  ReadCodes("07", kPendingCodesAnswer, Report.pending, &UnitReport::pending, &UnitReport::pending_codes);
  ReadCodes("0A", kPermanentCodesAnswer, Report.permanent, &UnitReport::permanent, &UnitReport::permanent_codes);
  ReadFreezeFrame();
  ReadVin();
  ReadInspection();
}

void ClearStoredCodes() {
  Section& clear = Report.clear;
  if (Ask("04", clear)) {
    bool refused = false;
    for (int i = 0; i < MessageCount; i++) refused = refused || Messages[i].data != Str255("44");
    if (refused) Fail(clear, "A unit refused the clear (it may need the engine off and the ignition on).");
  } else if (clear.outcome == Outcome::kNotSupported) {
    Fail(clear, "No unit answered the clear (NO DATA).");
  }
  for (int i = 0; i < Report.unit_count; i++) Report.units[i].status_after_clear = Section{};
  ReadStatus(Report.status_after_clear, &UnitReport::status_after_clear, &UnitReport::lamp_after_clear,
             &UnitReport::count_after_clear, false);
}

bool AnythingUnread() {
  // What followed a lost AT H1 was not asked: it could not have been told by unit.
  if (HeadersLost) return true;
  const Section* car[] = {&Report.voltage, &Report.protocol,  &Report.status, &Report.stored,
                          &Report.pending, &Report.permanent, &Report.freeze, &Report.vin};
  for (const Section* section : car) {
    if (section->outcome == Outcome::kFailed) return true;
  }
  for (int i = 0; i < Report.unit_count; i++) {
    const UnitReport& u = Report.units[i];
    for (const Section* section : {&u.status, &u.stored, &u.pending, &u.permanent, &u.freeze, &u.vin}) {
      if (section->outcome == Outcome::kFailed) return true;
    }
  }
  return false;
}

void RestoreAdapter() {
  // A clone may keep its headers on over a reset, where the next program does not
  // expect them.
  if (HeadersOn) Exchange("AT H0");
  HeadersOn = false;
}
