// The report's readers of the car's answers: any bytes as an answer read with the
// headers on, split by unit, then every message read as each kind of answer.
#include <cstdint>
#include <cstdlib>

#include "base/hex.h"
#include "elm/code_reply.h"
#include "report/answers.h"
#include "report/unit_messages.h"

// A rule that fails aborts the process, which the fuzzer reports as a crash, while input that a
// reader turns down is no failure. The split comes first because the per-message readers and the
// VIN work on its messages; voltage and protocol number are read from the kept lines themselves,
// but only once the split has succeeded.
static void Check(bool ok) {
  if (!ok) std::abort();
}

static bool EvenHex(const Str255& text) {
  if (text.Length() % 2 != 0) return false;
  for (int i = 1; i <= text.Length(); i++) {
    if (!IsHexDigit(text[i])) return false;
  }
  return true;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // As the link keeps lines: blanks and line feeds dropped, a carriage return a line.
  Str255 lines;
  for (size_t i = 0; i < size && lines.Length() < Str255::kMax; i++) {
    // A line feed counts as a carriage return, and empty lines vanish below: 41 CR LF CR LF 00 is
    // kept as 41 CR 00.
    uint8_t c = data[i] == 10 ? 13 : data[i];
    if (c == ' ' || c == '>') continue;
    if (c == 13 && (lines.Empty() || lines[lines.Length()] == 13)) continue;
    lines += c;
  }
  UnitMessage messages[kMaxUnitMessages];
  // Starts out of range, so a split that leaves the count unset fails the check, even when it
  // finds no messages.
  int count = -1;
  UnitSplit split = SplitUnitMessages(lines, "09 02", messages, count);
  Check(count >= 0 && count <= kMaxUnitMessages);
  if (split != UnitSplit::kMessages) return 0;

  Str255 datas[kMaxUnitMessages];
  for (int i = 0; i < count; i++) {
    const UnitMessage& m = messages[i];
    Check(EvenHex(m.data) && !m.unit.Empty());
    datas[i] = m.data;
    bool lamp = false;
    uint8_t codes = 0, readiness[3] = {};
    if (ReadStatusMessage(m.data, lamp, codes, readiness)) {
      Check(codes <= 127);
      Monitor monitors[kMonitorCount];
      ReadMonitors(readiness, monitors);
    }
    for (int pid = 0; pid < 256; pid++) {
      FreezeValue value;
      if (!ReadFreezeMessage(m.data, static_cast<uint8_t>(pid), value)) continue;
      Check(value.length >= 1 && value.length <= kMaxValueBytes);
      FreezeShown shown[kMaxShownPerPid];
      int shown_count = DecodeFreezeValue(value, shown);
      Check(shown_count >= 0 && shown_count <= kMaxShownPerPid);
      for (int f = 0; f < shown_count; f++) Check(!shown[f].name.Empty() && !shown[f].amount.Empty());
    }
    Str255 codes_read;
    // The data holds hex digits only, as checked above, so the line end is put back here.
    if (m.can) ReadCanCodeReply(m.data + Str255::Char(13), kPendingCodesAnswer, codes_read);
  }
  Str255 vin;
  if (count <= 5 && JoinVin(datas, count, vin)) {
    Check(vin.Length() == 17);
    for (int i = 1; i <= 17; i++) Check(vin[i] > ' ' && vin[i] < 0x7F);
  }
  Str255 volts;
  if (ReadVoltage(lines, volts)) {
    for (int i = 1; i <= volts.Length(); i++) Check((volts[i] >= '0' && volts[i] <= '9') || volts[i] == '.');
  }
  bool automatic = false;
  int number = -1;
  // The range is tested first, so the name is looked up only for 0 to 12.
  if (ReadProtocolNumber(lines, automatic, number)) Check(number >= 0 && number <= 12 && ProtocolName(number)[0]);
  return 0;
}
