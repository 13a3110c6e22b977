/*
 * Turns the hexadecimal text of a unit's answers, and the chip's voltage and protocol replies,
 * into typed values. The readers test length and leading bytes and return false on a mismatch;
 * ReadMonitors and DecodeFreezeValue then work on the bytes already taken out, without looking at
 * the text again. Characters and message bytes both count from 1, so byte n of a message is
 * characters 2n-1 and 2n. A freeze frame passes through ReadFreezeMessage twice over: once for the
 * support bits that FreezePidSupported tests, once for a value to decode.
 */
#include "report/answers.h"

#include "base/hex.h"
#include "base/protocol_names.h"
#include "obd/pids.h"
#include "report/unit_messages.h"

namespace {

// An empty text passes, so a caller that needs bytes must test the length as well.
bool IsHexText(const Str255& text) {
  for (int i = 1; i <= text.Length(); i++) {
    if (!IsHexDigit(text[i])) return false;
  }
  return true;
}

constexpr const char* kContinuous[3] = {"Misfire", "Fuel system", "Comprehensive components"};
// The index is the monitor's bit number in bytes C and D, so the order of both tables is fixed.
constexpr const char* kSpark[8] = {"Catalyst",        "Heated catalyst", "Evaporative system",   "Secondary air system",
                                   "A/C refrigerant", "Oxygen sensor",   "Oxygen sensor heater", "EGR system"};
constexpr const char* kCompression[8] = {"NMHC catalyst",  "NOx/SCR monitor",  "Reserved (bit 2)",
                                         "Boost pressure", "Reserved (bit 4)", "Exhaust gas sensor",
                                         "PM filter",      "EGR/VVT system"};

}  // namespace

// Twelve characters are two leading bytes and A to D. "410183076500" gives A = 83h, so the lamp is
// on with 3 codes, and readiness becomes 07h, 65h, 00h. The outputs are left untouched on false.
bool ReadStatusMessage(const Str255& data, bool& lamp, uint8_t& count, uint8_t readiness[3]) {
  if (data.Length() != 12 || Copy(data, 1, 4) != Str255("4101") || !IsHexText(data)) return false;
  uint8_t a = MessageByte(data, 3);
  lamp = (a & 0x80) != 0;
  count = a & 0x7F;
  for (int i = 0; i < 3; i++) readiness[i] = MessageByte(data, 4 + i);
  return true;
}

bool CompressionIgnition(const uint8_t readiness[3]) { return (readiness[0] & 0x08) != 0; }

// A monitor the unit lacks usually has its "not complete" bit clear and then comes out as
// complete, so callers must look at `supported` first. With B = 17h all three continuous monitors
// are supported and only the first is not complete.
void ReadMonitors(const uint8_t readiness[3], Monitor monitors[kMonitorCount]) {
  // B: bits 0-2 supported, bits 4-6 not complete; C supported, D not complete.
  for (int i = 0; i < 3; i++) {
    monitors[i] = {kContinuous[i], (readiness[0] >> i & 1) != 0, (readiness[0] >> (i + 4) & 1) == 0};
  }
  const char* const* names = CompressionIgnition(readiness) ? kCompression : kSpark;
  for (int i = 0; i < 8; i++) {
    monitors[3 + i] = {names[i], (readiness[1] >> i & 1) != 0, (readiness[2] >> i & 1) == 0};
  }
}

int DecodeFreezeValue(const FreezeValue& value, FreezeShown shown[kMaxShownPerPid]) {
  const obd::Pid* pid = obd::FindPid(value.pid);
  if (!pid) return 0;
  int count = 0;
  for (int f = 0; f < pid->field_count && count < kMaxShownPerPid; f++) {
    const obd::Field& field = pid->fields[f];
    obd::Reading reading = obd::ReadField(field, value.bytes, value.length);
    // `count` moves only for a field the bytes carry, so `shown` fills without gaps.
    if (!reading.present) continue;
    FreezeShown& out = shown[count++];
    out.name = field.name;
    out.unit = obd::UnitText(field.unit, false);
    if (field.kind == obd::Kind::kLinear) {
      out.amount = obd::ReadingText(field, reading, false);
      out.state = Str255();
    } else {
      out.amount = obd::FixedText(reading.value, 0);
      out.state = obd::ReadingText(field, reading, false);
    }
  }
  return count;
}

// "420C001AF8" has 10 characters, so 5 - 3 = 2 value bytes, 1Ah and F8h. A text shorter than the
// three leading bytes gives a count below 1 and is refused.
bool ReadFreezeMessage(const Str255& data, uint8_t pid, FreezeValue& value) {
  int bytes = data.Length() / 2 - 3;
  if (data.Length() % 2 != 0 || bytes < 1 || bytes > kMaxValueBytes || !IsHexText(data)) return false;
  if (MessageByte(data, 1) != 0x42 || MessageByte(data, 2) != pid || MessageByte(data, 3) != 0) return false;
  value.pid = pid;
  value.length = static_cast<uint8_t>(bytes);
  // The tail is zeroed so that no bytes of an earlier value stay behind the new ones.
  for (int i = 0; i < kMaxValueBytes; i++) value.bytes[i] = i < bytes ? MessageByte(data, 4 + i) : 0;
  return true;
}

// `support.pid` is the base the 32 bits count from, hence the need for exactly four bytes.
bool FreezePidSupported(const FreezeValue& support, uint8_t pid) {
  return support.length == 4 && obd::SupportBitSet(support.pid, support.bytes, pid);
}

bool JoinVin(const Str255* messages, int count, Str255& vin) {
  vin = Str255();
  Str255 bytes;  // the characters' hexadecimal digits
  if (count == 1 && messages[0].Length() == 2 * (3 + 17) && Copy(messages[0], 1, 6) == Str255("490201")) {
    bytes = Copy(messages[0], 7, 34);
  } else if (count == 5) {
    // Messages are looked up by their number, so they may arrive in any order. All five numbers
    // must occur among five messages, so a repeated one means another is absent and the join
    // fails.
    for (int n = 1; n <= 5; n++) {
      const Str255* found = nullptr;
      for (int i = 0; i < count; i++) {
        if (messages[i].Length() == 14 && Copy(messages[i], 1, 4) == Str255("4902") &&
            MessageByte(messages[i], 3) == n) {
          found = &messages[i];
        }
      }
      if (!found) return false;
      bytes += Copy(*found, 7, 8);
    }
    // The first message is padded in front.
    if (Copy(bytes, 1, 6) != Str255("000000")) return false;
    // Five messages of four bytes make 20; without the three bytes of padding, the 17 characters
    // remain.
    Delete(bytes, 1, 6);
  } else {
    return false;
  }
  if (!IsHexText(bytes)) return false;
  for (int i = 1; i <= bytes.Length(); i += 2) {
    uint8_t c = MessageByte(bytes, (i + 1) / 2);
    // A space, a control character or anything from 7Fh up voids the whole VIN, including the part
    // already joined.
    if (c <= ' ' || c >= 0x7F) {
      vin = Str255();
      return false;
    }
    vin += c;
  }
  return vin.Length() == 17;
}

bool ReadVoltage(const Str255& reply, Str255& volts) {
  volts = Str255();
  Str255 text = UpperCase(reply);
  int n = text.Length();
  if (n < 2 || text[n] != 'V') return false;
  int dots = 0;
  for (int i = 1; i < n; i++) {
    uint8_t c = text[i];
    if (c == '.') {
      dots++;
    } else if (c < '0' || c > '9') {
      return false;
    }
  }
  // As a number of JSON too: no leading zero before a digit.
  if (dots > 1 || text[1] == '.' || text[n - 1] == '.' || (text[1] == '0' && n > 2 && text[2] != '.')) return false;
  volts = Copy(text, 1, n - 1);
  return true;
}

// "A6" sets `automatic` and gives 6. A lone "A" is one character, so it is read as the digit ten
// and not as the prefix. Both outputs may have been written even when the result is false.
bool ReadProtocolNumber(const Str255& reply, bool& automatic, int& number) {
  Str255 text = UpperCase(reply);
  automatic = text.Length() == 2 && text[1] == 'A';
  if (automatic) Delete(text, 1, 1);
  if (text.Length() != 1 || !IsHexDigit(text[1])) return false;
  number = HexDigitValue(text[1]);
  return number < kProtocolNumbers;
}

const char* ProtocolName(int number) {
  // The chip says "AUTO" for it; the report, a word.
  if (number == 0) return "Automatic";
  return number > 0 && number < kProtocolNumbers ? kProtocolNaming[number].name : "";
}
