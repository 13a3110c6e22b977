// The unit and scaling IDs of service 06: each kind of unit, signed and unsigned, from
// the raw bytes a car sends to the amount a person reads.
#include "obd/test_ids.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The ID alone decides scale, offset, decimals and sign. 0x16 with 1400 gives 1400 / 10 - 40 =
// 100.0, while its signed partner 0x96 reads 0xFF9C as -100 and gives -10.0.
TEST(ScalingUnits, RawBytesBecomeTheAmountInTheUnit) {
  struct Case {
    uint8_t id;
    uint16_t raw;
    const char* text;
    const char* unit;
  };
  const Case cases[] = {
      {0x01, 0xFFFF, "65535", ""},  // the largest unsigned count
      {0x02, 1234, "123.4", ""},        {0x04, 450, "0.450", ""},
      {0x05, 0x8000, "1.0000000", ""},                                   // 1/32768 a count
      {0x07, 3200, "800.00", "rpm"},    {0x0A, 8192, "1000.000", "mV"},  // 0.122 mV a count
      {0x0B, 0x0BB8, "3.000", "V"},     {0x0D, 256, "1.00000", "mA"},
      {0x10, 1500, "1500", "ms"},       {0x11, 3, "300", "ms"},
      {0x14, 470, "470", "Ohm"},        {0x16, 0, "-40.0", "C"},  // an offset below zero
      {0x16, 1400, "100.0", "C"},       {0x17, 10000, "100.00", "kPa"},
      {0x1B, 25, "250", "kPa"},         {0x1E, 0x8000, "1.0000000", "lambda"},
      {0x24, 7, "7", "counts"},         {0x25, 300, "300", "km"},
      {0x27, 250, "2.50", "g/s"},       {0x2F, 10000, "100.00", "%"},
      {0x30, 65535, "100.000", "%"},    {0x34, 90, "90", "min"},
      {0x39, 0, "-327.68", "%"},        {0x39, 32768, "0.00", "%"},
      {0x81, 0xFFFF, "-1", ""},  // signed: two's complement
      {0x81, 0x8000, "-32768", ""},     {0x81, 0x7FFF, "32767", ""},
      {0x84, 0xFE0C, "-0.500", ""},     {0x8B, 0xFC18, "-1.000", "V"},
      {0x8E, 0x03E8, "1.000", "A"},     {0x96, 0xFF9C, "-10.0", "C"},  // no offset when signed
      {0x9C, 0xD8F0, "-100.00", "deg"}, {0xAF, 0xFFFF, "-0.01", "%"},
      {0xB1, 0xFFFE, "-4", "mV/s"},     {0xFD, 0x0001, "0.001", "kPa"},
      {0xFE, 0xFFFC, "-1.00", "Pa"},
  };
  for (const Case& c : cases) {
    const ScalingUnit* scaling = FindScalingUnit(c.id);
    // The ID is cast to int because a uint8_t would be printed as a character.
    ASSERT_NE(scaling, nullptr) << std::hex << int(c.id);
    EXPECT_EQ(ScaledTestText(*scaling, c.raw).ToStd(), c.text) << std::hex << int(c.id) << " " << c.raw;
    EXPECT_STREQ(scaling->unit, c.unit) << std::hex << int(c.id);
  }
}

TEST(ScalingUnits, UnknownAndReservedIdsAreNotGuessed) {
  // These fall on both sides of 0x80, so gaps among the signed IDs must give null just as the
  // unsigned ones do.
  for (uint8_t id : {0x00, 0x42, 0x7F, 0x80, 0x87, 0xFF}) EXPECT_EQ(FindScalingUnit(id), nullptr) << int(id);
  // Every known ID once, and signed exactly from 80 on.
  for (int id = 0; id < 256; id++) {
    if (const ScalingUnit* scaling = FindScalingUnit(static_cast<uint8_t>(id))) {
      // Catches an entry returned for an ID other than its own.
      EXPECT_EQ(scaling->id, id);
      EXPECT_EQ(ScalingIsSigned(scaling->id), id >= 0x80);
    }
  }
}

TEST(MonitorIds, NamedByWhatTheyWatch) {
  struct Case {
    uint8_t mid;
    const char* name;
  };
  // O2 monitors count four sensors a bank: 0x06 is 5 past the first, one full bank and 1 over, so
  // bank 2 sensor 2. Misfire IDs start with all cylinders at 0xA1, which puts cylinder 3 at 0xA4.
  // An ID without a name shows its number in hexadecimal.
  const Case cases[] = {
      {0x01, "O2 sensor bank 1 sensor 1"},
      {0x06, "O2 sensor bank 2 sensor 2"},
      {0x10, "O2 sensor bank 4 sensor 4"},
      {0x21, "Catalyst bank 1"},
      {0x22, "Catalyst bank 2"},
      {0x31, "EGR bank 1"},
      {0x3C, "EVAP (0.020\")"},
      {0x3D, "Purge flow"},
      {0x41, "O2 sensor heater bank 1 sensor 1"},
      {0x71, "Secondary air 1"},
      {0xA1, "Misfire, all cylinders"},
      {0xA4, "Misfire cylinder 3"},
      {0xB1, "PM filter bank 2"},
      {0xEE, "Monitor EE"},
  };
  for (const Case& c : cases) EXPECT_EQ(MonitorIdName(c.mid).ToStd(), c.name) << std::hex << int(c.mid);
  EXPECT_EQ(TestIdName(0x01).ToStd(), "Rich to lean threshold voltage");
  EXPECT_EQ(TestIdName(0x0C).ToStd(), "Misfires, this drive");
  EXPECT_EQ(TestIdName(0x85).ToStd(), "Maker's test 85");
}

TEST(OlderTests, TheStandardsOwnScaledTheMakersRaw) {
  // Both are filled in by OlderTestValue and reused from call to call.
  Str255 text;
  const char* unit = nullptr;
  // 90 steps of 0.005 V make 0.450 V; below, 25 steps of 0.004 s make 0.100 s.
  EXPECT_TRUE(OlderTestValue(0x01, 90, text, unit));
  EXPECT_EQ(text.ToStd() + " " + unit, "0.450 V");
  EXPECT_TRUE(OlderTestValue(0x05, 25, text, unit));
  EXPECT_EQ(text.ToStd() + " " + unit, "0.100 s");
  // False means that no scaling is known, but the text still holds the raw number. The unit is not
  // checked in this case.
  EXPECT_FALSE(OlderTestValue(0x85, 300, text, unit));
  EXPECT_EQ(text.ToStd(), "300");
}

}  // namespace
