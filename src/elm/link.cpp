#include "elm/link.h"

#include "base/globals.h"
#include "base/hex.h"
#include "base/settings.h"
#include "pc/api.h"
#include "serial/serial.h"

QV_GLOBAL uint8_t LastChar;
QV_GLOBAL Str255 ElmReply;
QV_GLOBAL Str255 ElmReplyLines;
QV_GLOBAL Str255 ElmReplyText;
QV_GLOBAL bool WarningsOnError;
QV_GLOBAL bool Elm327Family;
QV_GLOBAL bool SlowBus;
QV_GLOBAL Str255 ElmReplyLineList[kMaxReplyLines];
QV_GLOBAL int ElmReplyLineCount;
QV_GLOBAL bool ElmReplyLinesLost;
// The line of ElmReplyLineList that characters go to, counted from 1; 0 between lines.
QV_GLOBAL int OpenListLine;
QV_GLOBAL pc::TextFile DebugLog;

namespace {
// A chip that searches through the protocols answers within some seconds more than a
// request is given; once it says so, the whole wait is this long.
constexpr int kSearchSeconds = 20;
constexpr int kRequestSeconds = 5;
}  // namespace

const Str255 kSearchNotice = "SEARCHING...";

Str255 AnswerHeader(uint8_t answer) { return HexByte(answer); }

bool NextReplyLine(const Str255& lines, int& pos, Str255& line) {
  line = Str255();
  if (pos < 1 || pos > lines.Length()) return false;
  while (pos <= lines.Length() && lines[pos] != 13) line += lines[pos++];
  pos++;
  return true;
}

void StripSearchNotice(Str255& reply) {
  if (Copy(reply, 1, kSearchNotice.Length()) == kSearchNotice) Delete(reply, 1, kSearchNotice.Length());
}

bool IsBusInitDone(const Str255& line) {
  return Copy(line, 1, 8) == Str255("BUSINIT:") && Copy(line, line.Length() - 1, 2) == Str255("OK");
}

bool HexDigitsFrom(const Str255& text, int from) {
  for (int i = from; i <= text.Length(); i++) {
    if (!IsHexDigit(text[i])) return false;
  }
  return true;
}

// A deadline is a second of the minute, not a time: at second 57 with n = 5, 62 wraps to 2. One
// subtraction is enough only while n is at most 60. The wait is up to a second shorter than n, as
// the fraction already gone is not counted.
int8_t DeadlineSecond(int16_t n) {
  uint16_t hour, minute, second, hundredths;
  pc::GetTime(hour, minute, second, hundredths);
  int d = second + n;
  if (d > 59) d -= 60;
  return static_cast<int8_t>(d);
}

bool DeadlineReached(int8_t deadline) {
  uint16_t hour, minute, second, hundredths;
  pc::GetTime(hour, minute, second, hundredths);
  // Seconds wrap at 60, so "later than" has no meaning here and only equality is tested. A caller
  // has to poll often enough to see that very second, or it waits until the next minute brings it
  // round.
  return second == static_cast<uint16_t>(deadline);
}

// One reply character: the port is tested first in every pass, so a character
// already there is taken even in the deadline second. False on time-out.
static bool WaitReplyChar(int8_t deadline) {
  while (!SerialCharReady(ElmPort) && !DeadlineReached(deadline)) {
  }
  // Asked again because the loop may have ended on the deadline just as a character came in; that
  // one is still taken.
  if (!SerialCharReady(ElmPort)) return false;
  LastChar = SerialReadChar(ElmPort);
  return true;
}

static void SendLine(const Str255& line) {
  for (int i = 1; i <= line.Length(); i++) SerialWriteChar(ElmPort, line[i]);
  SerialWriteChar(ElmPort, 13);
}

static void LogLine(const Str255& text) {
  pc::Write(DebugLog, text);
  pc::WriteLn(DebugLog);
}

bool DetectInterface() {
  while (SerialCharReady(ElmPort)) LastChar = SerialReadChar(ElmPort);

  bool timed_out = false;
  Str255 banner;
  LastChar = 0;
  SendLine("ATZ");
  int8_t deadline = DeadlineSecond(4);
  while (LastChar != '>' && !timed_out) {
    if (WaitReplyChar(deadline)) {
      if (banner.Length() < Str255::kMax) banner += LastChar;
    } else {
      timed_out = true;
    }
  }

  if (DebugMode) {
    for (int i = 1; i <= banner.Length(); i++) {
      if (banner[i] < 32) banner[i] = '*';
    }
    if (!timed_out) {
      pc::ConsoleWriteLn("  DEBUG: Response to ATZ command received.");
      pc::ConsoleWrite("  DEBUG: Response was \"");
      pc::ConsoleWrite(banner);
      pc::ConsoleWriteLn("\"");
      LogLine("DEBUG: Response to ATZ command received.");
      pc::Write(DebugLog, "DEBUG: Response was \"");
      pc::Write(DebugLog, banner);
      LogLine("\"");
    } else {
      pc::ConsoleWriteLn("  DEBUG: Response to ATZ command never came.");
      LogLine("DEBUG: Response to ATZ command never came.");
    }
  }

  int p = Pos("ELM32", banner);
  if (p > 1) Delete(banner, 1, p - 1);
  bool found = Copy(banner, 1, 5) == Str255("ELM32");
  // A clone's banner line may name an older chip before the chip it is.
  Elm327Family = false;
  SlowBus = false;
  for (int i = 1; found && i + 5 <= banner.Length(); i++) {
    if (Copy(banner, i, 5) == Str255("ELM32") && banner[i + 5] >= '7' && banner[i + 5] <= '9') Elm327Family = true;
  }

  if (DebugMode) {
    Str255 verdict =
        found ? "DEBUG: Response to ATZ command was as expected." : "DEBUG: Unexpected response to ATZ command.";
    pc::ConsoleWriteLn(Str255("  ") + verdict);
    pc::Write(DebugLog, verdict);
    pc::Write(DebugLog, "  Result=\"");
    pc::Write(DebugLog, banner);
    LogLine("\"");
  }

  if (found) {
    SendLine("ATE0");
    deadline = DeadlineSecond(4);
    LastChar = 0;
    while (LastChar != '>' && !timed_out) {
      if (!WaitReplyChar(deadline)) timed_out = true;
    }
    if (DebugMode) {
      Str255 line =
          timed_out ? "  DEBUG: Response to ATE0 command never came." : "  DEBUG: Response to ATE0 command received.";
      pc::ConsoleWriteLn(line);
      LogLine(line);
    }
  }

  if (timed_out && WarningsOnError) {
    pc::ErrorWriteLn("  Warning: Timeout during ELM32x detection.");
  } else if (timed_out) {
    pc::ConsoleWriteLn("  Warning: Timeout during ELM32x detection.");
  }
  return found;
}

bool IsNoise(uint8_t c) { return c == 0x00 || c == 0xFF; }

void DropNoise(Str255& reply) {
  for (int i = reply.Length(); i >= 1; i--) {
    if (IsNoise(reply[i])) Delete(reply, i, 1);
  }
}

// A line feed ends a line as a carriage return does: some chips send both, a few only
// the line feed.
static void KeepInLines(uint8_t c) {
  if (c == ' ' || c == '>' || IsNoise(c)) return;
  if (c == 10) c = 13;
  int n = ElmReplyLines.Length();
  if (c == 13 && (n == 0 || ElmReplyLines[n] == 13)) return;
  ElmReplyLines += c;
}

static void KeepInList(uint8_t c) {
  if (c == ' ' || c == '>' || IsNoise(c)) return;
  if (c == 10 || c == 13) {
    OpenListLine = 0;
    return;
  }
  if (OpenListLine == 0) {
    if (ElmReplyLineCount == kMaxReplyLines) {
      ElmReplyLinesLost = true;
      return;
    }
    ElmReplyLineList[ElmReplyLineCount++] = Str255();
    OpenListLine = ElmReplyLineCount;
  }
  Str255& line = ElmReplyLineList[OpenListLine - 1];
  if (line.Length() == Str255::kMax) {
    ElmReplyLinesLost = true;
  } else {
    line += c;
  }
}

static void KeepInText(uint8_t c) {
  if (c == 10 || c == '>' || IsNoise(c)) return;
  int n = ElmReplyText.Length();
  if (c == 13 && (n == 0 || ElmReplyText[n] == 13)) return;
  ElmReplyText += c;
}

bool SendCommand(Str255 command) {
  ElmReply = Str255();
  ElmReplyLines = Str255();
  ElmReplyLineCount = 0;
  ElmReplyLinesLost = false;
  OpenListLine = 0;
  ElmReplyText = Str255();
  bool timed_out = false;
  // What is still in the ring (a late answer, the rest of the answer to ATE0 after a
  // slow reset) would otherwise be taken as the answer to this command.
  while (SerialCharReady(ElmPort)) LastChar = SerialReadChar(ElmPort);
  SendLine(command);

  int kept = 0;
  LastChar = 0;
  int8_t deadline = DeadlineSecond(kRequestSeconds);
  bool searching = false;
  while (LastChar != '>' && !timed_out) {
    if (WaitReplyChar(deadline)) {
      // A line feed means no more than the carriage return it follows.
      if (kept < Str255::kMax && LastChar != ' ' && LastChar != 13 && LastChar != 10) {
        ElmReply += LastChar;
        kept++;
      }
      KeepInLines(LastChar);
      KeepInList(LastChar);
      KeepInText(LastChar);
      // Only a chip of the ELM327 family searches; the older ones have the design's wait.
      if (Elm327Family && !searching && kept == kSearchNotice.Length() && ElmReply == kSearchNotice) {
        searching = true;
        deadline = static_cast<int8_t>((deadline + kSearchSeconds - kRequestSeconds) % 60);
      }
    } else {
      timed_out = true;
    }
  }
  if (!ElmReply.Empty() && ElmReply[ElmReply.Length()] == '>') Delete(ElmReply, ElmReply.Length(), 1);
  return !timed_out;
}

namespace {

// The keyword has to be spelled as ElmReply holds it, without blanks: "NO DATA" is "NODATA".
struct ErrorWord {
  const char* keyword;
  const char* message;
};

constexpr ErrorWord kErrorWords[] = {
    {"NODATA",
     "\"NO DATA\". There was no response from your vehicle. This can be caused by the car's switch being in the off "
     "position, a bad OBD-II cable, or a hardware problem in the ZidiDodi device."},
    {"BUSBUSY",
     "\"BUS BUSY\". The ELM32x device tried to send a command for .5 seconds without success.  More important things "
     "may have been going on. Please try again."},
    // "respond respond  as", word and blanks: the text as users and logs have it.
    {"BUSERROR",
     "\"BUS ERROR\". An attempt was made to send a message but the data bus voltage did not respond respond  as "
     "expected. Check all of your connections, and try again."},
    {"DATAERROR",
     "\"DATA ERROR\". There was a response from the vehicle, but the information could not be recovered. Most likely "
     "there were missing bytes in the message, which can occur if a 'Break' signal is issued by another module."},
    {"<DATAERROR",
     "\"<DATA ERROR\". The CRC byte received from the vehicle was not as expected. There may have been a noise burst "
     "which interfered or a circuit problem."},
    // The words of the later chips, tried only once the ones above did not match, and
    // only on a chip of the ELM327 family: to the older chips' readers they are no words.
    {"UNABLETOCONNECT",
     "\"UNABLE TO CONNECT\". The ELM32x device searched for an OBD-II bus on your vehicle and found none. Check that "
     "the car's switch is in the on position and that the OBD-II cable is seated, and try again."},
    {"CANERROR",
     "\"CAN ERROR\". The ELM32x device could not send or receive on the vehicle's CAN bus. Check that the OBD-II "
     "cable is seated and that the car's switch is on, and try again."},
    {"BUFFERFULL",
     "\"BUFFER FULL\". The vehicle sent data faster than the ELM32x device could pass it on over the serial line, "
     "and its buffer filled up. Please try again."},
    {"STOPPED",
     "\"STOPPED\". The ELM32x device stopped its work because a character arrived on the serial line while it was "
     "busy. Make sure that no other program uses the port, and try again."},
    {"ERROR",
     "\"ERROR\". The ELM32x device could not carry out the command on the vehicle's bus. Check all of your "
     "connections, turn the car's switch off and on again, and try again."},
    {"FBERROR",
     "\"FB ERROR\". The ELM32x device sent a message on the bus but did not see it come back as sent. Check the "
     "OBD-II cable and its connections for a short or a break, and try again."},
    {"LVRESET",
     "\"LV RESET\". The supply voltage of the ELM32x device dropped too low and the device reset itself. Check the "
     "OBD-II cable and the car's battery, and try again."},
    {"ACTALERT",
     "\"ACT ALERT\". The ELM32x device saw no activity for a while and is about to go into its low power mode. "
     "Check that the car's switch is on, and try again."},
};
constexpr int kDesignWords = 5;

}  // namespace

bool ExplainErrorReply(Str255& message) {
  message = Str255();
  if (ElmReply.Length() < 2) {
    if (ElmReply[1] == '?') {
      message = "\"?\" error. This means that the ELM32x device didn't understand the command it received.";
    } else {
      message = "Invalid 1 character response was received from the ELM32x device.";
    }
    return true;
  }
  int words = Elm327Family ? static_cast<int>(sizeof kErrorWords / sizeof kErrorWords[0]) : kDesignWords;
  for (int i = 0; i < words; i++) {
    const ErrorWord& word = kErrorWords[i];
    Str255 keyword(word.keyword);
    if (Copy(ElmReply, 1, keyword.Length()) == keyword) {
      message = word.message;
      break;
    }
  }
  return !message.Empty();
}
