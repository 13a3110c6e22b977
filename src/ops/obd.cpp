#include "ops/obd.h"

#include "base/hex.h"
#include "base/settings.h"
#include "elm/code_reply.h"
#include "elm/link.h"
#include "elm/plain_reply.h"
#include "ops/ui.h"
#include "pc/api.h"

namespace {

// Twins that differ only in "ELM32x" and "Elm32x", as the status and the codes have
// always said it (their time-outs too): byte-exact texts, not to be made one.
const char* const kNoResponseElm32x =
    "There was no response from the ELM32x device, but there also was no timeout.  This shouldn't ever happen. "
    "Please send in a bug report.";
const char* const kNoResponseElm32xCodes =
    "There was no response from the Elm32x device, but there also was no timeout.  This shouldn't ever happen. "
    "Please send in a bug report.";
const char* const kNoCodes = "There are no troublecodes at this time.";

void Record(const Str255& line) {
  pc::Write(DebugLog, line);
  pc::WriteLn(DebugLog);
}

// The reply is none of the interface's error words: quote it.
Str255 UnknownReplyText() { return Str255("Unknown error received from the ELM32x device: \"") + ElmReply + "\""; }

void ShowBox(uint8_t y1, const Str255& title, const Str255& text) {
  Ui->MessageBox(y1, title, text, false, " Continue ", "", 0);
}

// The notices a chip puts before its answer; only a chip of the ELM327 family searches.
void StripNotices(Str255& reply = ElmReply) {
  if (Elm327Family) StripSearchNotice(reply);
  if (Copy(reply, 1, 13) == Str255("BUSINIT:...OK")) Delete(reply, 1, 13);
}

// The status byte behind "4101": the lamp and the count of the unit that answered
// first. Its two characters are upper-cased where they stand.
bool DecodeStatus(bool& lamp, uint8_t& count, Str255& message) {
  if (ElmReply.Length() > 5) {
    for (int i = 5; i <= 6; i++) {
      if (ElmReply[i] >= 'a' && ElmReply[i] <= 'z') ElmReply[i] = static_cast<uint8_t>(ElmReply[i] - 32);
    }
    // Two characters that are not hexadecimal digits carry no status byte.
    if (IsHexDigit(ElmReply[5]) && IsHexDigit(ElmReply[6])) {
      uint8_t status = static_cast<uint8_t>(16 * HexDigitValue(ElmReply[5]) + HexDigitValue(ElmReply[6]));
      lamp = (status & 0x80) != 0;
      count = status & 0x7F;
      return true;
    }
  }
  message = "\"4101\" response received, but the rest of the data is missing.";
  return false;
}

// On CAN the units answer in any order, and one that refuses the status may come first:
// the status is read from the units that told it, the refusals behind them.
void StatusFirst() {
  if (!Elm327Family || Copy(ElmReply, 1, 4) == Str255("4101")) return;
  Str255 told, refused, line;
  for (int pos = 1; NextReplyLine(ElmReplyLines, pos, line);) {
    StripNotices(line);
    if (Copy(line, 1, 4) == Str255("4101")) {
      told += line;
    } else if (line.Length() == 6 && Copy(line, 1, 4) == Str255("7F01")) {
      refused += line;
    } else if (!line.Empty()) {
      return;
    }
  }
  if (!told.Empty()) ElmReply = told + refused;
}

// "01 01"; false with the message for the error box.
bool ReadStatus(bool& lamp, uint8_t& count, Str255& message) {
  if (!SendCommand("01 01")) {
    message = "Timeout while waiting for a response from the ELM32x device.";
    return false;
  }
  if (DebugMode) Record(Str255("Response to \"01 01\" request is, \"") + ElmReply + "\"");
  PlainElmReply("01 01");
  StripNotices();
  StatusFirst();
  if (ElmReply.Empty()) {
    message = kNoResponseElm32x;
    return false;
  }
  if (Copy(ElmReply, 1, 4) == Str255("4101")) return DecodeStatus(lamp, count, message);
  if (!ExplainErrorReply(message)) message = UnknownReplyText();
  return false;
}

void RecordStatus(bool lamp, uint8_t count) {
  pc::Write(DebugLog, "No known errors. Check engine light is ");
  pc::Write(DebugLog, lamp ? "on" : "off");
  pc::Write(DebugLog, ". Number of troublecodes=");
  pc::Write(DebugLog, IntToStr(count));
  pc::WriteLn(DebugLog);
}

// Every unit's status line, not only the first: on CAN the units answer in any order,
// and the first may have no codes while another holds some.
// On a chip of the ELM327 family a line that is neither a status nor a refusal (a frame
// cut short, a header that could not be read) may be a unit's with codes: they are asked
// for rather than said to be none.
bool AnyUnitReportsCodes() {
  Str255 line;
  for (int pos = 1; NextReplyLine(ElmReplyLines, pos, line);) {
    line = UpperCase(line);
    StripNotices(line);
    bool status =
        Copy(line, 1, 4) == Str255("4101") && line.Length() >= 6 && IsHexDigit(line[5]) && IsHexDigit(line[6]);
    if (status && ((HexDigitValue(line[5]) & 7) != 0 || HexDigitValue(line[6]) != 0)) return true;
    bool refusal = line.Length() == 6 && Copy(line, 1, 4) == Str255("7F01");
    if (Elm327Family && !status && !refusal && !line.Empty()) return true;
  }
  return false;
}

// "03", then the answer as CAN messages or as frames: the raw code list in ElmReply;
// false with the message for the error box.
bool ReadCodes(Str255& message) {
  if (!SendCommand("03")) {
    message = "Timeout while waiting for a response from the Elm32x device.";
    return false;
  }
  if (DebugMode) Record(Str255("Response to \"03\" request is, \"") + ElmReply + "\"");
  switch (ReadCodeAnswer("03", kStoredCodesAnswer)) {
    case CodeAnswer::kCodes: return true;
    case CodeAnswer::kEmpty: message = kNoResponseElm32xCodes; return false;
    case CodeAnswer::kWrongLength:
      message =
          "\"43\" response received, but the data has errors. Wrong number of bytes was received from the Elm 32x "
          "device.";
      return false;
    case CodeAnswer::kOther: break;
  }
  if (!ExplainErrorReply(message)) message = UnknownReplyText();
  return false;
}

void ShowNoCodes() {
  if (DebugMode) Record(Str255("Message displayed: \"") + kNoCodes + "\"");
  ShowBox(7, "", kNoCodes);
}

void ShowError(const Str255& message) {
  if (DebugMode) Record(Str255("Error displayed: [") + message + "]");
  ShowBox(7, "Error", message);
}

void ListCodes() {
  Str255 message;
  if (!ReadCodes(message)) {
    ShowError(message);
    return;
  }
  if (DebugMode) Record(Str255("Troublecodes found: \"") + ElmReply + "\"");
  Ui->CodeList(ElmReply, ShowCodeDescription);
}

// On a chip of the ELM327 family each unit answers on a line of its own: one that did
// not answer "44" beside one that did (a unit that refused, most often with the engine
// running). False when every unit cleared, or none did.
bool UnitThatDidNotClear(Str255& answer) {
  if (!Elm327Family) return false;
  bool cleared = false, refused = false;
  Str255 line;
  for (int pos = 1; NextReplyLine(ElmReplyLines, pos, line);) {
    StripNotices(line);
    if (line.Empty()) continue;
    if (Copy(line, 1, 2) == Str255("44")) {
      cleared = true;
    } else if (!refused) {
      refused = true;
      answer = line;
    }
  }
  return cleared && refused;
}

// On a chip of the ELM327 family a unit that needs more time says so on a line of its own
// (7F, the service, 78) before its answer: that line is no answer. Kept when nothing else came.
void DropPendingLines(const Str255& pending) {
  if (!Elm327Family || ElmReplyLines.Length() == Str255::kMax) return;
  Str255 lines, reply, line;
  for (int pos = 1; NextReplyLine(ElmReplyLines, pos, line);) {
    if (line == pending) continue;
    lines += line;
    lines += 13;
    reply += line;
  }
  if (lines.Length() == ElmReplyLines.Length() || reply.Empty()) return;
  ElmReplyLines = lines;
  ElmReply = reply;
}

}  // namespace

void ReadTroubleCodes() {
  bool lamp = false;
  uint8_t count = 0;
  Str255 message;
  if (!ReadStatus(lamp, count, message)) {
    ShowError(message);
  } else {
    if (DebugMode) RecordStatus(lamp, count);
    if (count == 0 && !AnyUnitReportsCodes()) {
      ShowNoCodes();
    } else {
      ListCodes();
    }
  }
  if (DebugMode) Record(Str255("Final value in the 0101/03/04 string is, [") + ElmReply + "]");
}

void ClearTroubleCodes() {
  int16_t choice = Ui->MessageBox(8, "Clear Codes", "Are you sure?", true, " Yes ", " No ", 2);

  Str255 message;
  bool partly = false;
  if (choice == 1) {
    if (!SendCommand("04")) {
      message = "Timeout while waiting for response from the Elm32x device.";
    } else {
      if (DebugMode) Record(Str255("Response to \"04\" request is, \"") + ElmReply + "\"");
      PlainElmReply("04");
      DropPendingLines("7F0478");
      // On the slow buses the first answer after a reset comes behind the bus-init
      // notice; the clear has worked all the same.
      StripNotices();
      Str255 refusal;
      if (ElmReply.Empty()) {
        message = kNoResponseElm32x;
      } else if (ExplainErrorReply(message)) {
      } else if (UnitThatDidNotClear(refusal)) {
        partly = true;
        message = Str255("Trouble codes were not cleared in every control unit: one answered \"") + refusal +
                  "\". Turn the engine off, leave the car's switch on, and try again.";
      } else if (Copy(ElmReply, 1, 2) == Str255("44")) {
        message = "Trouble codes cleared successfully.";
      } else {
        message = "Invalid response to the \"04\" command. No \"44\" response received.";
      }
    }
  } else {
    message = "Operation cancelled.";
  }

  if (DebugMode) Record(Str255("Message displayed: \"") + message + "\"");

  Str255 title;
  if (choice != 2 && (Copy(ElmReply, 1, 2) != Str255("44") || partly)) title = "Error";
  ShowBox(8, title, message);
}
