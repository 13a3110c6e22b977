// What the answers beyond the codes mean: status and readiness, freeze-frame values,
// the VIN, the chip's voltage and protocol.
#include "report/answers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A status answer is 41 01 and four data bytes. The first packs two values: bit 7 is the lamp, the
// low seven bits the count, so 84 hex is lamp on and 4 codes. The other three are handed on as
// they came.
TEST(StatusMessage, LampCountAndTheReadinessBytes) {
  bool lamp = false;
  uint8_t count = 0, readiness[3] = {};
  ASSERT_TRUE(ReadStatusMessage("410184076504", lamp, count, readiness));
  EXPECT_TRUE(lamp);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(readiness[0], 0x07);
  EXPECT_EQ(readiness[1], 0x65);
  EXPECT_EQ(readiness[2], 0x04);
  ASSERT_TRUE(ReadStatusMessage("41017F000000", lamp, count, readiness));
  EXPECT_FALSE(lamp);
  EXPECT_EQ(count, 127);
  // In turn: a byte short, a byte too many, the answer to PID 00, a digit that is not hex, and no
  // text.
  for (const char* bad : {"4101840765", "41018407650400", "410084076504", "4101840765G4", ""}) {
    EXPECT_FALSE(ReadStatusMessage(bad, lamp, count, readiness)) << bad;
  }
}

struct MonitorCase {
  uint8_t b, c, d;
  bool compression;
  std::vector<std::string> supported;  // names, in order
  std::vector<std::string> incomplete;
};

// In B the low three bits say what the unit has, and the bits four higher what has not run; after
// that C says what it has and the same bit of D what has not run. So C 65 with D 04 is bits 0, 2,
// 5 and 6 present and only bit 2, the evaporative system, open. Bit 3 of B picks which names the
// bits of C carry.
TEST(Readiness, WhichMonitorsTheUnitHasAndWhichHaveRun) {
  const MonitorCase cases[] = {
      // Spark: misfire, fuel, components; catalyst, EVAP, O2, O2 heater; EVAP not run.
      {0x07,
       0x65,
       0x04,
       false,
       {"Misfire", "Fuel system", "Comprehensive components", "Catalyst", "Evaporative system", "Oxygen sensor",
        "Oxygen sensor heater"},
       {"Evaporative system"}},
      // After a clear: the continuous ones complete, the others not yet.
      {0x07,
       0x65,
       0x65,
       false,
       {"Misfire", "Fuel system", "Comprehensive components", "Catalyst", "Evaporative system", "Oxygen sensor",
        "Oxygen sensor heater"},
       {"Catalyst", "Evaporative system", "Oxygen sensor", "Oxygen sensor heater"}},
      // A diesel (bit 3 of B): its own eight, the fuel system not complete (bit 5 of B).
      {0x2F,
       0xE3,
       0x40,
       true,
       {"Misfire", "Fuel system", "Comprehensive components", "NMHC catalyst", "NOx/SCR monitor", "Exhaust gas sensor",
        "PM filter", "EGR/VVT system"},
       {"Fuel system", "PM filter"}},
      // A unit with no monitors; incompleteness of what it lacks is no matter.
      {0x00, 0x00, 0xFF, false, {}, {}},
  };
  for (const MonitorCase& c : cases) {
    uint8_t bytes[3] = {c.b, c.c, c.d};
    EXPECT_EQ(CompressionIgnition(bytes), c.compression);
    Monitor monitors[kMonitorCount];
    ReadMonitors(bytes, monitors);
    std::vector<std::string> supported, incomplete;
    for (const Monitor& m : monitors) {
      // A monitor the unit lacks is left out before its complete flag is looked at: the last case
      // has every bit of D set and still lists nothing.
      if (!m.supported) continue;
      supported.push_back(m.name);
      if (!m.complete) incomplete.push_back(m.name);
    }
    EXPECT_EQ(supported, c.supported) << int(c.b) << " " << int(c.c) << " " << int(c.d);
    EXPECT_EQ(incomplete, c.incomplete) << int(c.b) << " " << int(c.c) << " " << int(c.d);
  }
}

struct ValueCase {
  const char* message;  // the answer to 02 PID 00
  uint8_t pid;
  std::vector<std::string> shown;  // each value the PID holds: name, amount and unit, or name and state
};

// The space after the amount is put in even when the unit is empty, which is why the fuel system's
// states are expected with two spaces before the bracket.
std::vector<std::string> ShownValues(const FreezeValue& value) {
  FreezeShown shown[kMaxShownPerPid];
  int count = DecodeFreezeValue(value, shown);
  std::vector<std::string> out;
  for (int i = 0; i < count; i++) {
    out.push_back(shown[i].name.ToStd() + ": " + shown[i].amount.ToStd() + " " + shown[i].unit.ToStd() +
                  (shown[i].state.Empty() ? "" : " (" + shown[i].state.ToStd() + ")"));
  }
  return out;
}

TEST(FreezeFrame, ValuesInTheirUnits) {
  // Each message is 42, the PID, frame 00, then the data. Load 4D is 77, and 77 * 100 / 255 is
  // 30.2; coolant 5A is 90, less 40 is 50; trim 7A is 122, and (122 - 128) * 100 / 128 is -4.7;
  // engine speed 0C80 is 3200 quarter turns, so 800 rpm. An oxygen sensor whose second byte is FF
  // has no trim to show, only its voltage.
  const ValueCase cases[] = {
      {"4204004D", 0x04, {"Calculated engine load: 30.2 %"}},
      {"420400FF", 0x04, {"Calculated engine load: 100.0 %"}},
      {"4205005A", 0x05, {"Engine coolant temperature: 50 C"}},
      {"42050000", 0x05, {"Engine coolant temperature: -40 C"}},
      {"42060084", 0x06, {"Short term fuel trim bank 1: 3.1 %"}},
      {"4207007A", 0x07, {"Long term fuel trim bank 1: -4.7 %"}},
      {"42070000", 0x07, {"Long term fuel trim bank 1: -100.0 %"}},
      {"420C000C80", 0x0C, {"Engine speed: 800 rpm"}},
      {"420C00FFFF", 0x0C, {"Engine speed: 16384 rpm"}},
      {"420D001E", 0x0D, {"Vehicle speed: 30 km/h"}},
      {"420E0000", 0x0E, {"Timing advance: -64.0 deg"}},
      {"4210000190", 0x10, {"Mass air flow rate: 4.00 g/s"}},
      {"420A0010", 0x0A, {"Fuel pressure (gauge): 48 kPa"}},
      // Beyond the first fourteen: the fuel system's state, a sensor's two values.
      {"4203000200", 0x03, {"Fuel system 1 status: 2  (closed loop)"}},
      {"4203000104",
       0x03,
       {"Fuel system 1 status: 1  (open loop, not yet warm)",
        "Fuel system 2 status: 4  (open loop, load or deceleration)"}},
      {"4214005A80", 0x14, {"O2 sensor voltage bank 1 sensor 1: 0.450 V", "O2 sensor trim bank 1 sensor 1: 0.0 %"}},
      {"4214005AFF", 0x14, {"O2 sensor voltage bank 1 sensor 1: 0.450 V"}},
      {"42460041", 0x46, {"Ambient air temperature: 25 C"}},
  };
  for (const ValueCase& c : cases) {
    FreezeValue value;
    ASSERT_TRUE(ReadFreezeMessage(c.message, c.pid, value)) << c.message;
    EXPECT_EQ(ShownValues(value), c.shown) << c.message;
  }
  FreezeValue value;
  // Another PID, another frame, another service, no bytes, too many.
  for (const char* bad : {"420500 5A", "4205015A", "4105005A", "420500", "4205000102030405060708091011121314151617"}) {
    // A space between the digits, frame 01, service 41, no data after the frame, and seventeen
    // data bytes are each refused.
    EXPECT_FALSE(ReadFreezeMessage(bad, 0x05, value)) << bad;
  }
  // Engine speed needs two bytes; a PID with no meaning shows nothing.
  ASSERT_TRUE(ReadFreezeMessage("420C000C", 0x0C, value));
  // Reading passes because the message is well formed; it is the decoding that returns no values.
  EXPECT_TRUE(ShownValues(value).empty());
  ASSERT_TRUE(ReadFreezeMessage("42130003", 0x13, value));
  EXPECT_TRUE(ShownValues(value).empty());
}

// Bits count from the top of the first data byte: 5E is 0101 1110, so PIDs 2, 4, 5, 6 and 7. The
// last bit of the fourth byte is PID 20, which says that the next block can be asked for.
TEST(FreezeFrame, SupportBits) {
  FreezeValue support;
  ASSERT_TRUE(ReadFreezeMessage("4200005E180001", 0x00, support));
  std::vector<int> supported;
  for (int pid = 1; pid <= 32; pid++) {
    if (FreezePidSupported(support, static_cast<uint8_t>(pid))) supported.push_back(pid);
  }
  EXPECT_EQ(supported, (std::vector<int>{0x02, 0x04, 0x05, 0x06, 0x07, 0x0C, 0x0D, 0x20}));
  // The next block's bits, of "02 20 00", count from 0x21.
  ASSERT_TRUE(ReadFreezeMessage("42200080000001", 0x20, support));
  EXPECT_TRUE(FreezePidSupported(support, 0x21));
  EXPECT_TRUE(FreezePidSupported(support, 0x40));
  EXPECT_FALSE(FreezePidSupported(support, 0x22));
  // PID 01 lies before this block and must read as not supported, not be turned into some bit of
  // it.
  EXPECT_FALSE(FreezePidSupported(support, 0x01));
}

TEST(Vin, OneMessageOnCanFiveOnTheSlowBuses) {
  Str255 vin;
  Str255 can[] = {
      "4902013151564445"
      "4D4F30303030303030303432"};
  ASSERT_TRUE(JoinVin(can, 1, vin));
  EXPECT_EQ(vin.ToStd(), "1QVDEMO0000000042");
  // Here the byte after 49 02 is the message's number, and four bytes follow it. Five messages
  // make 20, three more than a VIN's 17 characters, so the first starts with three zero bytes that
  // must be dropped.
  Str255 slow[] = {"49020100000031", "49020251564445", "4902034D4F3030", "49020430303030", "49020530303432"};
  ASSERT_TRUE(JoinVin(slow, 5, vin));
  EXPECT_EQ(vin.ToStd(), "1QVDEMO0000000042");
  // In another order, as units on a busy bus may send them.
  Str255 shuffled[] = {slow[2], slow[0], slow[4], slow[1], slow[3]};
  ASSERT_TRUE(JoinVin(shuffled, 5, vin));
  EXPECT_EQ(vin.ToStd(), "1QVDEMO0000000042");

  // Five messages, but number 4 came twice and 5 not at all: the right count alone does not make a
  // VIN whole.
  Str255 missing[] = {slow[0], slow[1], slow[2], slow[3], slow[3]};
  EXPECT_FALSE(JoinVin(missing, 5, vin));
  Str255 unprintable[] = {
      "4902013151564445"
      "4D4F303030303030300A3432"};
  EXPECT_FALSE(JoinVin(unprintable, 1, vin));
  Str255 with_a_space[] = {
      "4902013151564445"
      "4D4F30303030303030203432"};
  EXPECT_FALSE(JoinVin(with_a_space, 1, vin));
  Str255 short_vin[] = {"490201315156444542"};
  EXPECT_FALSE(JoinVin(short_vin, 1, vin));
  EXPECT_FALSE(JoinVin(slow, 4, vin));
}

TEST(AdapterAnswers, VoltageAndProtocol) {
  struct VoltageCase {
    const char* reply;
    const char* volts;  // nullptr: not a voltage
  };
  // The V, in either case, is required and cut off. The number stays text, so 9 gains no decimals
  // and 14.25 keeps both.
  for (const VoltageCase& c : {VoltageCase{"12.6V", "12.6"}, VoltageCase{"9V", "9"}, VoltageCase{"14.25v", "14.25"},
                               VoltageCase{"0.4V", "0.4"}, VoltageCase{"?", nullptr}, VoltageCase{"12.6", nullptr},
                               VoltageCase{".6V", nullptr}, VoltageCase{"1.2.6V", nullptr},
                               VoltageCase{"012.6V", nullptr}, VoltageCase{"V", nullptr}}) {
    Str255 volts;
    EXPECT_EQ(ReadVoltage(c.reply, volts), c.volts != nullptr) << c.reply;
    if (c.volts) {
      EXPECT_EQ(volts.ToStd(), c.volts) << c.reply;
    }
  }
  struct ProtocolCase {
    const char* reply;
    bool ok, automatic;
    int number;
  };
  // The number is one hex digit, and an A before it means automatic. A alone is therefore the
  // number 10, not a prefix with nothing behind it. AD is refused because the protocols end at C,
  // 12.
  for (const ProtocolCase& c :
       {ProtocolCase{"A6", true, true, 6}, ProtocolCase{"3", true, false, 3}, ProtocolCase{"a7", true, true, 7},
        ProtocolCase{"AC", true, true, 12}, ProtocolCase{"?", false, false, 0}, ProtocolCase{"A", true, false, 10},
        ProtocolCase{"AD", false, true, 13}, ProtocolCase{"A66", false, false, 0}}) {
    bool automatic = false;
    int number = -1;
    EXPECT_EQ(ReadProtocolNumber(c.reply, automatic, number), c.ok) << c.reply;
    // After a refusal the outputs are not compared, so what the refused rows give for them has no
    // effect.
    if (c.ok) {
      EXPECT_EQ(automatic, c.automatic) << c.reply;
      EXPECT_EQ(number, c.number) << c.reply;
    }
  }
  EXPECT_STREQ(ProtocolName(6), "ISO 15765-4 (CAN 11/500)");
  EXPECT_STREQ(ProtocolName(3), "ISO 9141-2");
  // A number past the last protocol gives an empty text, not a null pointer.
  EXPECT_STREQ(ProtocolName(13), "");
}

}  // namespace
