#include "live/poll.h"

#include "base/hex.h"
#include "base/settings.h"
#include "elm/link.h"
#include "report/answers.h"
#include "report/unit_messages.h"
#include "serial/serial.h"

LiveCar Live;

long Clock() {
  uint16_t hour = 0, minute = 0, second = 0, hundredths = 0;
  pc::GetTime(hour, minute, second, hundredths);
  return ((hour * 60L + minute) * 60 + second) * 100 + hundredths;
}

namespace {

constexpr int kPidsPerRequest = 6;
// The answer bytes of one request, kept to three CAN frames of each unit, so that a
// few units' answers stay within what the link keeps of a reply.
constexpr int kAnswerBytesPerRequest = 19;

UnitMessage Messages[kMaxUnitMessages];
int MessageCount;

bool Answered(const char* command) {
  if (!SendCommand(command)) return false;
  return Pos("OK", UpperCase(ElmReply)) > 0;
}

int FindUnit(const Str255& address) {
  for (int k = 0; k < Live.unit_count; k++) {
    if (Live.units[k] == address.ToStd()) return k;
  }
  return -1;
}

// The messages of the answer to `command`, read with the headers on.
bool Ask(const std::string& command) {
  MessageCount = 0;
  if (!SendCommand(Str255(command))) return false;
  SplitUnitMessages(ElmReplyLines, Str255(command), Messages, MessageCount);
  return true;
}

// A request of the rounds: its bytes go out back to back, each as soon as the
// transmitter takes it (the driver's own writing waits a millisecond whenever the
// transmitter is busy, half the line's speed at 38400 baud), and the answer is kept
// as the link keeps its lines, until the prompt or five seconds.
constexpr long kAnswerHundredths = 500;
constexpr long kBusyPolls = 1000000;  // a transmitter that never empties: the byte given up

bool FastAsk(const std::string& command) {
  MessageCount = 0;
  while (SerialCharReady(ElmPort)) SerialReadChar(ElmPort);
  const uint16_t lsr = PortRegister(ElmPort, pc::uart::kLsr), thr = PortRegister(ElmPort, pc::uart::kThr);
  std::string line = command + "\r";
  for (char c : line) {
    for (long polls = 0; (pc::PortIn(lsr) & pc::Lsr::ThrEmpty) == 0 && polls < kBusyPolls; polls++) {
    }
    pc::PortOut(thr, static_cast<uint8_t>(c));
  }
  Str255 lines, current;
  long start = Clock();
  for (;;) {
    if (!SerialCharReady(ElmPort)) {
      long now = Clock();
      if (now < start) now += 24L * 3600 * 100;
      if (now - start > kAnswerHundredths) return false;
      continue;
    }
    uint8_t c = SerialReadChar(ElmPort);
    if (c == '>') break;
    if (c == 13) {
      if (!current.Empty()) lines += current + Str255::Char(13);
      current = Str255();
    } else if (c != ' ' && c != 10 && c != 0) {
      current += c;
    }
  }
  if (!current.Empty()) lines += current + Str255::Char(13);
  ElmReply = lines;
  SplitUnitMessages(lines, Str255(command), Messages, MessageCount);
  return true;
}

bool SupportAnswer(int message, uint8_t base, uint8_t bits[4]) {
  const Str255& data = Messages[message].data;
  if (data.Length() != 12 || MessageByte(data, 1) != 0x41 || MessageByte(data, 2) != base) return false;
  for (int i = 0; i < 4; i++) bits[i] = MessageByte(data, 3 + i);
  return true;
}

}  // namespace

bool PrepareAdapter(std::string& problem) {
  Live.elm327 = Elm327Family;
  if (!Answered("ATH1")) {
    problem = "the adapter would not show which unit answers (\"AT H1\")";
    return false;
  }
  // Fewer bytes on the line; an adapter that has no such setting sends them all the same.
  Answered("ATS0");
  if (Live.elm327) Answered("ATAT2");
  return true;
}

void RestoreAdapter() {
  SendCommand("ATH0");
  SendCommand("ATS1");
}

bool FindSupported(std::string& problem) {
  Live.unit_count = 0;
  if (!Ask("0100")) {
    problem = "no answer from the adapter to \"01 00\"";
    return false;
  }
  for (int i = 0; i < MessageCount && Live.unit_count < kMaxLiveUnits; i++) {
    uint8_t bits[4];
    if (!SupportAnswer(i, 0x00, bits) || FindUnit(Messages[i].unit) >= 0) continue;
    int k = Live.unit_count++;
    Live.units[k] = Messages[i].unit.ToStd();
    for (int i = 0; i < 4; i++) Live.support[k][0][i] = bits[i];
    Live.can = Messages[i].can;
  }
  if (Live.unit_count == 0) {
    problem = ElmReply.Empty() ? "no unit answered \"01 00\"" : "no unit answered \"01 00\": " + ElmReply.ToStd();
    return false;
  }
  for (int block = 1; block < 8; block++) {
    uint8_t base = static_cast<uint8_t>(block * 0x20);
    bool wanted = false;
    for (int k = 0; k < Live.unit_count; k++)
      wanted = wanted || obd::SupportBitSet(base - 0x20, Live.support[k][block - 1], base);
    if (!wanted || !Ask("01" + HexByte(base).ToStd())) break;
    for (int i = 0; i < MessageCount; i++) {
      int k = FindUnit(Messages[i].unit);
      uint8_t bits[4];
      if (k >= 0 && SupportAnswer(i, base, bits)) {
        for (int n = 0; n < 4; n++) Live.support[k][block][n] = bits[n];
      }
    }
  }
  return true;
}

bool UnitHas(int unit, uint8_t pid) {
  if (pid == 0) return false;
  int block = (pid - 1) / 32;
  return obd::SupportBitSet(static_cast<uint8_t>(block * 32), Live.support[unit][block], pid);
}

int UnitWith(uint8_t pid) {
  for (int k = 0; k < Live.unit_count; k++) {
    if (UnitHas(k, pid)) return k;
  }
  return -1;
}

void Choose(const uint8_t* wanted, int count) {
  Live.pid_count = 0;
  for (int i = 0; i < count && Live.pid_count < kMaxLivePids; i++) {
    const obd::Pid* pid = obd::FindPid(wanted[i]);
    int unit = UnitWith(wanted[i]);
    if (!pid) continue;
    if (unit < 0) {
      pc::ErrorWriteLn(Str255("quivelan-live: the car has no PID ") + HexByte(wanted[i]) + " (" +
                       pid->fields[0].short_name + "); the others are read");
      continue;
    }
    LivePid& live = Live.pids[Live.pid_count++];
    live = {};
    live.number = wanted[i];
    live.pid = pid;
    live.unit = unit;
  }
}

void ChooseDefault() {
  static constexpr uint8_t kUseful[] = {0x0C, 0x0D, 0x04, 0x05, 0x0F, 0x11, 0x10, 0x0B, 0x0E, 0x06,
                                        0x07, 0x08, 0x09, 0x14, 0x15, 0x03, 0x5C, 0x42, 0x2F, 0x46};
  uint8_t found[sizeof kUseful];
  int count = 0;
  for (uint8_t pid : kUseful) {
    if (UnitWith(pid) >= 0) found[count++] = pid;
  }
  Choose(found, count);
}

namespace {

// The PIDs of one answer: after 41, each PID and its bytes.
void TakeAnswer(const UnitMessage& message) {
  const Str255& data = message.data;
  int bytes = data.Length() / 2;
  if (bytes < 2 || MessageByte(data, 1) != 0x41) return;
  int unit = FindUnit(message.unit);
  int pos = 2;
  while (pos <= bytes) {
    uint8_t number = MessageByte(data, pos);
    const obd::Pid* pid = obd::FindPid(number);
    if (!pid || pos + pid->bytes > bytes) return;  // no way to tell where the next begins
    for (int i = 0; i < Live.pid_count; i++) {
      LivePid& live = Live.pids[i];
      if (live.number != number || live.unit != unit) continue;
      live.length = pid->bytes;
      for (int n = 0; n < pid->bytes; n++) live.bytes[n] = MessageByte(data, pos + 1 + n);
      Live.values += live.pid->field_count;
    }
    pos += 1 + pid->bytes;
  }
}

// How many units answer a request for these PIDs: each that has one of them.
int Answering(const int* members, int count) {
  int units = 0;
  for (int k = 0; k < Live.unit_count; k++) {
    bool has = false;
    for (int m = 0; m < count; m++) has = has || UnitHas(k, Live.pids[members[m]].number);
    units += has;
  }
  return units;
}

bool Request(const int* members, int count, std::string& problem) {
  std::string command = "01";
  for (int m = 0; m < count; m++) command += HexByte(Live.pids[members[m]].number).ToStd();
  int units = Answering(members, count);
  // The chip stops listening once that many have answered, instead of waiting out its time.
  if (Live.elm327 && units > 0 && units < 10) command += static_cast<char>('0' + units);
  Live.requests++;
  if (!FastAsk(command) && !FastAsk(command)) {
    problem = "the adapter did not answer \"" + command + "\", twice: it stalled or is gone";
    return false;
  }
  for (int i = 0; i < MessageCount; i++) TakeAnswer(Messages[i]);
  return true;
}

}  // namespace

RoundEnd ReadRound(std::string& problem) {
  for (int i = 0; i < Live.pid_count; i++) Live.pids[i].length = 0;
  int members[kPidsPerRequest];
  int count = 0, answer_bytes = 1;
  for (int i = 0; i < Live.pid_count; i++) {
    int size = 1 + Live.pids[i].pid->bytes;
    bool full = count == kPidsPerRequest || answer_bytes + size > kAnswerBytesPerRequest || (!Live.can && count == 1);
    if (count > 0 && full) {
      if (!Request(members, count, problem)) return RoundEnd::kLost;
      count = 0;
      answer_bytes = 1;
    }
    members[count++] = i;
    answer_bytes += size;
  }
  if (count > 0 && !Request(members, count, problem)) return RoundEnd::kLost;
  return RoundEnd::kRead;
}
