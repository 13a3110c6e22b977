// The answers of the services of codes: the frames of the slow buses tidied into the
// raw code list, and the lines of CAN messages (single frames, numbered lines, several
// units), for each service's answer byte.
#include "elm/code_reply.h"

#include <gtest/gtest.h>

#include "base/hex.h"
#include "elm/link.h"
#include "serial/serial.h"
#include "support/machine_fixture.h"
#include "support/scripted_elm.h"

namespace {

using R = CanCodeReply;

TEST(ReadCanCodeReply, LinesToTheRawCodeList) {
  struct Case {
    const char* what;
    const char* lines;  // as the link keeps them, "\r" ending each line
    R want;
    // Four digits for each code, in the order the units answered, with the filler codes 0000 left
    // out.
    const char* codes;
  } cases[] = {
      {"one unit, two codes", "430201330201\r", R::kCodes, "01330201"},
      {"one code", "43010133\r", R::kCodes, "0133"},
      {"no codes", "4300\r", R::kCodes, ""},
      {"no carriage return after the last line", "43010133", R::kCodes, "0133"},
      {"several frames, the last padded", "00A\r0:430401330201\r1:01710420000000\r", R::kCodes, "0133020101710420"},
      {"several frames, the last unpadded", "00A\r0:430401330201\r1:01710420\r", R::kCodes, "0133020101710420"},
      {"five codes", "00C\r0:430501330201\r1:01710420030000\r", R::kCodes, "01330201017104200300"},
      {"three frames", "012\r0:430801010102\r1:01030104010501\r2:06010701080000\r", R::kCodes,
       "01010102010301040105010601070108"},
      {"two units in the order they answered", "00A\r0:430403010171\r1:04200133\r43010741\r", R::kCodes,
       "03010171042001330741"},
      {"a unit without codes among others", "4300\r43010133\r4300\r", R::kCodes, "0133"},
      {"the search notice in front", "SEARCHING...\r430201330201\r", R::kCodes, "01330201"},
      {"filler codes dropped", "430201330000\r", R::kCodes, "0133"},
      // A unit that cannot answer says so; the others' codes stand.
      {"a unit's negative answer", "43010133\r7F0312\r", R::kCodes, "0133"},
      {"the negative answer first", "7F0312\r43010133\r", R::kCodes, "0133"},
      {"a negative answer beside several frames", "00A\r0:430401330201\r1:01710420\r7F0322\r", R::kCodes,
       "0133020101710420"},

      {"a numbered line missing", "00A\r0:430401330201\r", R::kMalformed, ""},
      {"a count line alone", "008\r", R::kMalformed, ""},
      {"numbered lines out of order", "00A\r1:01710420\r0:430401330201\r", R::kMalformed, ""},
      {"a numbered line cut short", "012\r0:430801010102\r1:0103\r2:06010701080000\r", R::kMalformed, ""},
      {"a numbered line too long", "00A\r0:43040133020101\r1:710420\r", R::kMalformed, ""},
      {"one numbered line more than the count", "00A\r0:430401330201\r1:01710420\r2:00\r", R::kMalformed, ""},
      {"a count above the codes", "43020133\r", R::kMalformed, ""},
      {"a count below the codes", "430101330201\r", R::kMalformed, ""},
      {"the byte count against the code count", "00A\r0:430301330201\r1:01710420\r", R::kMalformed, ""},
      {"another service's negative answer", "43010133\r7F0112\r", R::kMalformed, ""},
      // No CAN chip sends frames of the slow buses beside its messages.
      {"a slow frame behind a short line", "4300\r43013300000000\r", R::kMalformed, ""},
      {"a short line behind a slow frame", "43013300000000\r4300\r", R::kMalformed, ""},
      {"a line of frames without fillers behind a message", "43010133\r4301330171\r", R::kMalformed, ""},
      {"a numbered line without its count", "43010133\r1:01710420\r", R::kMalformed, ""},
      {"the search notice after the answer", "43010133\rSEARCHING...\r", R::kMalformed, ""},
      {"three digits are a count, not a frame", "430\r", R::kMalformed, ""},
      {"a count line that is no frame of 43", "00A\r0:440401330201\r1:01710420\r", R::kMalformed, ""},

      {"a frame of the slow buses", "43013300000000\r", R::kNotCan, ""},
      {"two units on a slow bus", "43013300000000\r43074100000000\r", R::kNotCan, ""},
      // Frames of the slow buses, whole or cut: none is a shape of CAN's own.
      {"two codes without fillers", "4301330171\r", R::kNotCan, ""},
      {"two frames on one line", "4301330171030043042000000000\r", R::kNotCan, ""},
      {"a frame over two lines", "430133\r00000000\r", R::kNotCan, ""},
      {"fillers only, short", "430000\r", R::kNotCan, ""},
      {"three codes would not fit a single frame", "4303013301710300\r", R::kNotCan, ""},
      {"a negative answer", "7F0312\r", R::kNotCan, ""},
      {"two negative answers", "7F0312\r7F0311\r", R::kNotCan, ""},
      {"43 alone", "43\r", R::kNotCan, ""},
      {"an odd number of digits", "43010\r", R::kNotCan, ""},
      {"lower-case digits", "430101ab\r", R::kNotCan, ""},
      {"an error word", "NODATA\r", R::kNotCan, ""},
      {"nothing", "", R::kNotCan, ""},
      {"the search notice alone", "SEARCHING...\r", R::kNotCan, ""},
  };
  for (const Case& c : cases) {
    // Text stands here beforehand, so a refusal that leaves the list untouched fails against the
    // empty one expected.
    Str255 codes = "left over";
    EXPECT_EQ(ReadCanCodeReply(c.lines, kStoredCodesAnswer, codes), c.want) << c.what;
    EXPECT_EQ(codes.ToStd(), c.codes) << c.what;
  }
}

TEST(ReadCanCodeReply, AsManyCodesAsTheLinesCanHold) {
  // 40 codes in one message: 82 bytes in twelve numbered lines, 235 characters kept.
  std::string lines = "052\r";
  std::string data = "4328";
  std::string want;
  for (int k = 0; k < 40; k++) {
    char code[5];
    std::snprintf(code, sizeof code, "%04X", 0x0100 + k);
    data += code;
    want += code;
  }
  for (size_t at = 0, index = 0; at < data.size(); index++) {
    size_t take = index == 0 ? 12 : 14;
    lines += HexDigitOf(static_cast<unsigned>(index)) + std::string(":") + data.substr(at, take) + "\r";
    at += take;
  }
  ASSERT_LE(lines.size(), 255u);
  Str255 codes;
  EXPECT_EQ(ReadCanCodeReply(lines, kStoredCodesAnswer, codes), R::kCodes);
  EXPECT_EQ(codes.ToStd(), want);
}

// A frame of the slow buses is 43 and three codes of two bytes. The two frames 43 0133 0171 0300
// and 43 0420 0000 0000 on one line lose both headers and the two fillers, which leaves
// 0133017103000420. Headers and fillers go by their place, not by their digits: a code 4300 keeps
// its 43, and in 0100 0020 the four zeros that straddle the two codes stay.
TEST(TidyCodeReply, FramesToTheRawCodeList) {
  struct Case {
    const char* reply;
    const char* want;
    // False when what is left does not divide into codes of four digits: 430133000000 is a byte
    // short of a frame and leaves 013300, six digits.
    bool ok;
  } cases[] = {
      {"43013300000000", "0133", true},     {"4301330171030043042000000000", "0133017103000420", true},
      {"43000000000000", "", true},         {"430133000000", "013300", false},
      {"43010000200000", "01000020", true}, {"43013300000000\n", "0133\n", false},
      {"43430043000000", "43004300", true}, {"4301330000000043", "0133", true},
  };
  for (const Case& c : cases) {
    // The global is both input and output of TidyCodeReply, so it is set anew for each row and
    // compared after the call.
    ElmReply = c.reply;
    EXPECT_EQ(TidyCodeReply(), c.ok) << c.reply;
    EXPECT_EQ(ElmReply.ToStd(), c.want) << c.reply;
  }
}

// The same readers serve the pending (47) and permanent (4A) codes; another service's
// answer is no answer of this one.
TEST(CodeReply, TheAnswerByteIsTheService) {
  // An answer of another service alone is kNotCan, but beside a message that can be read it makes
  // the whole kMalformed, and no codes are handed out even from the line that fitted.
  struct Case {
    const char* what;
    uint8_t answer;
    const char* lines;
    R want;
    const char* codes;
  } cases[] = {
      {"pending codes", kPendingCodesAnswer, "470201330201\r", R::kCodes, "01330201"},
      {"permanent codes", kPermanentCodesAnswer, "4A010133\r", R::kCodes, "0133"},
      {"permanent codes in several frames", kPermanentCodesAnswer, "00A\r0:4A0401330201\r1:01710420\r", R::kCodes,
       "0133020101710420"},
      {"stored codes asked as pending", kPendingCodesAnswer, "430201330201\r", R::kNotCan, ""},
      {"pending codes asked as stored", kStoredCodesAnswer, "470201330201\r", R::kNotCan, ""},
      {"a unit of the other service among them", kPendingCodesAnswer, "47010133\r43010171\r", R::kMalformed, ""},
  };
  for (const Case& c : cases) {
    Str255 codes;
    EXPECT_EQ(ReadCanCodeReply(c.lines, c.answer, codes), c.want) << c.what;
    EXPECT_EQ(codes.ToStd(), c.codes) << c.what;
  }

  // The same for the frames of the slow buses, now with the answer byte as a parameter and on a
  // string of the caller's own instead of ElmReply.
  struct Frames {
    uint8_t answer;
    const char* reply;
    // For the frame of 43 read as one of 47 the two filler codes still go, which leaves 430133:
    // six digits, no whole number of codes.
    const char* want;
    bool ok;
  } frames[] = {
      {kPendingCodesAnswer, "47013301710000", "01330171", true},
      {kPermanentCodesAnswer, "4A013300000000", "0133", true},
      // A header of another service is not blanked: its digits stay and the length fails.
      {kPendingCodesAnswer, "43013300000000", "430133", false},
  };
  for (const Frames& f : frames) {
    Str255 reply = f.reply;
    EXPECT_EQ(TidyCodeFrames(reply, f.answer), f.ok) << f.reply;
    EXPECT_EQ(reply.ToStd(), f.want) << f.reply;
  }
  // The header is the answer byte spelled as two upper-case hex digits, the form in which it
  // stands in a reply.
  EXPECT_EQ(AnswerHeader(kPermanentCodesAnswer).ToStd(), "4A");
}

// The answer to a request as it comes over the line, through SendCommand, to what it
// came to: the older chips read as they always were, an ELM327 and its clones with
// every setting they keep after a reset.
class CodeAnswerTest : public testing_support::MachineTest {
 protected:
  // The base class is built first, so machine_ exists when elm_ takes it. The chip is plugged in
  // and the port opened here, before a test sends its first request.
  CodeAnswerTest() : elm_(machine_) {
    machine_.uart(0).Plug(&elm_);
    SerialOpen(0, kBaud9600, kParityNone, kDataBits8, kStopBits1, kFlowNone);
  }
  // The answer, then the prompt; a blank line after it, as the chip sends one.
  CodeAnswer Ask(const std::string& command, const std::string& answer, uint8_t service_answer) {
    // The tables ask the same command again and again, so each call gives it a new answer before
    // it is sent.
    elm_.On(command, answer + "\r>");
    // True means the prompt came in time. The call has to come before ReadCodeAnswer, which is
    // handed no reply and works on what was received last.
    EXPECT_TRUE(SendCommand(command)) << answer;
    // Lets the rest of the transmission land before the next request. At 9600 baud and ten bits to
    // a character, 300 ms are room for 288 characters.
    machine_.RunUntil(machine_.Now() + pc::Milliseconds(300));
    // The command goes along with the answer byte; the rows for the ELM327 show its echo, such as
    // 03, taken off the front of an answer.
    return ReadCodeAnswer(command, service_answer);
  }
  testing_support::ScriptedElm elm_;
};

constexpr CodeAnswer kCodes = CodeAnswer::kCodes;
// The answer was taken for one with codes, but its counts or digits do not hold, as in 43 02 01
// 33, where two codes are announced and one came.
constexpr CodeAnswer kWrong = CodeAnswer::kWrongLength;
// Not read as an answer with codes: an error word, a negative answer with no codes beside it, or a
// line whose header, length or check byte does not hold.
constexpr CodeAnswer kOther = CodeAnswer::kOther;

struct AnswerCase {
  const char* what;
  std::string answer;  // as the chip sends it, without the prompt
  CodeAnswer want;
  const char* codes;  // ElmReply afterwards: the raw code list when there are codes
  bool slow = false;  // an answer before showed a slow bus (its bus-init notice)
};

// Elm327Family is not set here, so what follows 43 is read as codes and not as a count: 43 02 01
// 33 02 01 leaves 0201330201, ten digits, and is refused. The answer also has to begin with 43; an
// echo or a header in front of it gives kOther with the digits kept as they came.
TEST_F(CodeAnswerTest, TheOlderChipsReadFramesAsTheyAlwaysDid) {
  const AnswerCase cases[] = {
      {"one frame", "43 01 33 00 00 00 00\r", kCodes, "0133"},
      {"two codes without fillers", "43 01 33 01 71\r", kCodes, "01330171"},
      {"two frames on one line", "43 01 33 01 71 03 00 43 04 20 00 00 00 00\r", kCodes, "0133017103000420"},
      {"a frame over two lines", "43 01 33\r00 00 00 00\r", kCodes, "0133"},
      {"fillers only, short", "43 00 00\r", kCodes, ""},
      {"a count and one code is a frame cut short", "43 01 01 33\r", kWrong, "010133"},
      {"a single CAN frame is not read as one", "43 02 01 33 02 01\r", kWrong, "0201330201"},
      {"three units", "43 03 01 01 71 04 20\r43 01 33 00 00 00 00\r43 07 41 00 00 00 00\r", kCodes,
       "03010171042001330741"},
      {"line feeds after the line ends", "43 01 33 00 00 00 00\r\n\r\n43 07 41 00 00 00 00\r\n", kCodes, "01330741"},
      // A chip of the older kind sends upper case; a code is listed as the digits came.
      {"lower-case digits", "43 01 3a 00 00 00 00\r", kCodes, "013a"},
      {"a digit that is none", "43 01 3G 00 00 00 00\r", kCodes, "013G"},
      {"a negative answer", "7F 03 12\r", kOther, "7F0312"},
      {"an error word", "NO DATA\r", kOther, "NODATA"},
      {"an echo is not looked for", "03\r43 01 33 00 00 00 00\r", kOther, "0343013300000000"},
      {"headers are not looked for", "7E8 06 43 02 01 33 02 34 00\r", kOther, "7E80643020133023400"},
  };
  for (const AnswerCase& c : cases) {
    EXPECT_EQ(Ask("03", c.answer, kStoredCodesAnswer), c.want) << c.what;
    // Compared for the refusals too, so the text they leave in ElmReply is fixed as firmly as the
    // codes.
    EXPECT_EQ(ElmReply.ToStd(), c.codes) << c.what;
  }
}

TEST_F(CodeAnswerTest, AnElm327AndItsClones) {
  Elm327Family = true;
  const AnswerCase cases[] = {
      {"one unit, two codes", "43 02 01 33 02 01\r", kCodes, "01330201"},
      {"a count and one code", "43 01 01 33\r", kCodes, "0133"},
      {"a unit without codes", "43 00\r", kCodes, ""},
      {"several frames", "00A\r0: 43 04 01 33 02 01\r1: 01 71 04 20 00 00 00\r", kCodes, "0133020101710420"},
      {"frames of a slow bus", "43 01 33 00 00 00 00\r43 07 41 00 00 00 00\r", kCodes, "01330741"},
      // Frames that are no shape of CAN's own are read as frames.
      {"two codes without fillers", "43 01 33 01 71\r", kCodes, "01330171"},
      {"two frames on one line", "43 01 33 01 71 03 00 43 04 20 00 00 00 00\r", kCodes, "0133017103000420"},
      {"a frame over two lines", "43 01 33\r00 00 00 00\r", kCodes, "0133"},
      {"fillers only, short", "43 00 00\r", kCodes, ""},

      {"lower-case digits", "43 02 01 3a 0b 0f\r", kCodes, "013A0B0F"},
      {"lower case on a slow bus", "43 01 3a 00 00 00 00\r", kCodes, "013A"},
      {"line feeds", "\r\n43 02 01 33 02 01\r\n\r\n", kCodes, "01330201"},
      {"line feeds in several frames", "00A\r\n0: 43 04 01 33 02 01\r\n1: 01 71 04 20 00 00 00\r\n", kCodes,
       "0133020101710420"},
      {"the echo", "03\r43 01 01 33\r", kCodes, "0133"},
      {"the echo behind the search", "03\rSEARCHING...\r43 01 01 33\r", kCodes, "0133"},
      {"the echo on the answer's line", "0343010133\r", kCodes, "0133"},
      {"an 11-bit header", "7E8 06 43 02 01 33 02 34 00\r", kCodes, "01330234"},
      {"a 29-bit header", "18 DA F1 10 06 43 02 01 33 02 34 00\r", kCodes, "01330234"},
      {"headers without blanks", "7E806430201330234 00\r", kCodes, "01330234"},
      {"headers, a unit without codes", "7E8 02 43 00 00 00 00 00 00\r", kCodes, ""},
      {"two units with headers", "7E8 06 43 02 01 33 02 34 00\r7E9 04 43 01 07 41 00 00 00\r", kCodes, "013302340741"},
      {"two units with headers, the other first", "7E9 04 43 01 07 41 00 00 00\r7E8 06 43 02 01 33 02 34 00\r", kCodes,
       "074101330234"},
      {"several frames with headers", "7E8 10 0A 43 04 01 33 02 01\r7E8 21 01 71 04 20 00 00 00\r", kCodes,
       "0133020101710420"},
      {"several frames with 29-bit headers",
       "18 DA F1 10 10 0A 43 04 01 33 02 01\r18 DA F1 10 21 01 71 04 20 00 00 00\r", kCodes, "0133020101710420"},
      {"another unit between the frames of one",
       "7E8 10 0A 43 04 01 33 02 01\r7E9 04 43 01 07 41 00 00 00\r7E8 21 01 71 04 20 00 00 00\r", kCodes,
       "01330201017104200741"},
      {"two units' frames in turn",
       "18DAF110100A430401330201\r18DAF118100A430403000301\r18DAF1102101710420000000\r"
       "18DAF1182103020303000000\r",
       kCodes, "01330201017104200300030103020303"},
      {"headers on a slow bus", "48 6B 10 43 01 33 02 34 00 00 70\r48 6B 18 43 07 41 00 00 00 00 56\r", kCodes,
       "013302340741"},
      {"headers on a slow bus, lower case", "48 6b 10 43 01 3a 02 34 00 00 77\r", kCodes, "013A0234"},
      {"headers on a slow bus, a check byte that does not match", "48 6B 10 43 01 33 02 34 00 00 71\r", kOther,
       "486B104301330234000071"},
      {"lower case, headers, line feeds and the echo",
       "03\r\n7e8 10 0a 43 04 01 3a 02 01\r\n7e8 21 01 7b 04 20 00 00 00\r\n\r\n", kCodes, "013A0201017B0420"},
      {"the search, headers and the echo", "03\r\nSEARCHING...\r\n7e8 04 43 01 01 33 00 00 00\r\n", kCodes, "0133"},

      {"a unit's negative answer beside codes", "43 01 01 33\r7F 03 12\r", kCodes, "0133"},
      {"the negative answer first, with headers", "7E9 03 7F 03 12 00 00 00 00\r7E8 04 43 01 01 33 00 00 00\r", kCodes,
       "0133"},
      {"only a negative answer", "7F 03 12\r", kOther, "7F0312"},
      {"only a negative answer, with a header", "7E8 03 7F 03 12 00 00 00 00\r", kOther, "7F0312"},

      // Never a code that is not certain: each of these is a message.
      {"a count that does not match", "43 02 01 33\r", kWrong, "020133"},
      {"a numbered line missing", "00A\r0: 43 04 01 33 02 01\r", kWrong, "00A0:430401330201"},
      {"a header line cut short", "7E8 06 43 02 01\r", kOther, "7E806430201"},
      {"a header line cut short beside a whole one", "7E8 06 43 02 01 33 02 34 00\r7E9 06 43 02\r", kWrong,
       "02013302347E9064302"},
      {"a length byte above the bytes", "7E8 07 43 02 01 33 02 34\r", kOther, "7E807430201330234"},
      {"a length byte below the codes", "7E8 04 43 02 01 33 02 34 00\r", kWrong, "020133"},
      // Read through a CAN identifier, an answer is CAN's: never frames of a slow bus.
      {"a length byte that cuts a code", "7E8 05 43 02 01 33 02 34 00\r", kWrong, "02013302"},
      {"a length byte that leaves a frame's shape", "7E8 03 43 02 01 00 00 00 00\r", kWrong, "0201"},
      {"a length byte of none", "7E8 00 43 02 01 33 02 34 00\r", kOther, "7E80043020133023400"},
      {"nine bytes in a frame", "7E8 06 43 02 01 33 02 34 00 00\r", kOther, "7E8064302013302340000"},
      {"a first frame without the rest", "7E8 10 0A 43 04 01 33 02 01\r", kWrong, "00A0:430401330201"},
      {"frames out of order", "7E8 10 0E 43 06 01 01 01 02\r7E8 22 01 06 00 00 00 00 00\r7E8 21 01 03 01 04 01 05 01\r",
       kWrong, "00E0:4306010101022:010600000000001:01030104010501"},
      {"a frame of several without its first", "7E8 21 01 71 04 20 00 00 00\r", kOther, "1:01710420000000"},
      {"a slow frame beside a short line", "43 00\r43 01 33 00 00 00 00\r", kWrong, "004301330000"},
      // Frames run together whole or not at all: a filler taken out of a shifted frame
      // would join two halves into a code.
      {"a second frame without its answer byte", "43 04 10 18 30 76 50 41 00 00 20 00 00\r", kWrong,
       "04101830765041200000"},
      {"a digit that is none", "43 01 3G 00 00 00 00\r", kWrong, "013G"},

      // NUL and 0xFF carry nothing, before the prompt or after each line.
      {"a NUL before the prompt", std::string("43 01 01 33\r\0", 13), kCodes, "0133"},
      {"a NUL in front and after each line",
       std::string("\0"
                   "43 02 01 33 02 34\r\0",
                   20),
       kCodes, "01330234"},
      {"0xFF after each line",
       "00A\r\xFF"
       "0: 43 04 01 33 02 01\r\xFF"
       "1: 01 71 04 20 00 00 00\r\xFF",
       kCodes, "0133020101710420"},
      {"0xFF on a slow bus",
       "43 01 33 00 00 00 00\r\xFF"
       "43 07 41 00 00 00 00\r\xFF",
       kCodes, "01330741"},

      // A slow bus's frame cut short is no single CAN frame: its count byte is a code's.
      {"a slow frame cut short, after the bus-init notice", "43 01 33 01\r", kWrong, "013301", true},
      {"cut short behind the notice itself", "BUS INIT: ...OK\r43 01 33 01\r", kWrong, "013301"},
      {"cut short behind a slow bus's header, its check byte right", "48 6B 10 43 01 33 01 3B\r", kWrong, "013301"},
      {"cut short on KWP, the format byte right", "84 F1 10 43 01 33 01 FD\r", kWrong, "013301"},
      {"a count and two codes, cut, on a slow bus", "43 02 01 33 02 34\r", kWrong, "0201330234", true},
      {"whole frames after the notice", "43 01 33 00 00 00 00\r43 07 41 00 00 00 00\r", kCodes, "01330741", true},
      {"two codes without fillers after the notice", "43 01 33 01 71\r", kCodes, "01330171", true},
      // Eight data bytes behind a slow header: a frame of codes and a byte more, no code made of it.
      {"a slow frame of 8 data bytes", "48 6B 10 43 01 33 02 34 01 71 00 E2\r", kWrong, "01330234017100"},

      // CAN formatting left off: every frame with its protocol byte and padding.
      {"formatting off: one frame", "06 43 02 01 33 02 34 00\r", kCodes, "01330234"},
      {"formatting off: no codes", "02 43 00 00 00 00 00 00\r", kCodes, ""},
      {"formatting off: several frames", "10 0A 43 04 01 33 02 01\r21 01 71 04 20 00 00 00\r", kCodes,
       "0133020101710420"},
      {"formatting off: two units", "06 43 02 01 33 02 34 00\r04 43 01 07 41 00 00 00\r", kCodes, "013302340741"},
      {"formatting off: a unit refuses", "03 7F 03 12 00 00 00 00\r04 43 01 01 33 00 00 00\r", kCodes, "0133"},
      {"formatting off, the search in front", "SEARCHING...\r06 43 02 01 33 02 34 00\r", kCodes, "01330234"},
      {"formatting off: a first frame without the rest", "10 0A 43 04 01 33 02 01\r", kWrong, "00A0:430401330201"},
      {"formatting off: frames out of order",
       "10 0E 43 06 01 01 01 02\r22 01 06 00 00 00 00 00\r21 01 03 01 04 01 05 01\r", kWrong,
       "00E0:4306010101022:010600000000001:01030104010501"},
      {"formatting off: a count that does not match", "06 43 03 01 33 02 34 00\r", kWrong, "0301330234"},

      // Several frames without the labels: read where the count byte and the lengths agree.
      {"several frames without labels", "43 04 01 33 02 01\r01 71 04 20 00 00 00\r", kCodes, "0133020101710420"},
      {"without labels, the last unpadded, another unit behind", "43 04 03 01 01 71\r04 20 01 33\r43 01 07 41\r",
       kCodes, "03010171042001330741"},
      {"without labels behind a count line", "00A\r43 04 01 33 02 01\r01 71 04 20\r", kCodes, "0133020101710420"},
      {"without labels, a frame missing", "43 05 01 33 02 01\r01 71 04 20\r", kWrong, "050133020101710420"},
      {"without labels, a frame too many", "43 04 01 33 02 01\r01 71 04 20 00 00 00\r01 00\r", kWrong,
       "040133020101710420000100"},
      {"without labels, a frame too long", "43 04 01 33 02 01\r01 71 04 20 00 00 00 00\r", kWrong,
       "040133020101710420"},
  };
  for (const AnswerCase& c : cases) {
    SlowBus = c.slow;
    EXPECT_EQ(Ask("03", c.answer, kStoredCodesAnswer), c.want) << c.what;
    EXPECT_EQ(ElmReply.ToStd(), c.codes) << c.what;
  }
}

// The pending codes read the same way as the stored ones, headers and all.
TEST_F(CodeAnswerTest, ThePendingCodesOfAClone) {
  // As above, the flag has to stand before the request, or the echo and the headers would not be
  // looked for.
  Elm327Family = true;
  // The echo is 07 this time and the answer byte 47. Length 04 covers 47, the count 01 and one
  // code; length 06 covers 47, the count 02 and two codes, and the last 00 of that line is
  // padding.
  EXPECT_EQ(Ask("07", "07\r7E8 04 47 01 01 33 00 00 00\r7E9 06 47 02 07 41 01 71 00\r", kPendingCodesAnswer), kCodes);
  EXPECT_EQ(ElmReply.ToStd(), "013307410171");
}

}  // namespace

namespace {

// Lines that fill all the room the link keeps may have lost whole frames behind them,
// even where the last line kept ends as a frame ends; and a unit's refusal among them
// is then not passed over, for what it may have hidden.
TEST_F(CodeAnswerTest, AnAnswerCutWhereAFrameEndsIsStillCut) {
  Elm327Family = true;
  std::string answer;
  for (int i = 0; i < 3; i++) answer += "43 02 01 33 02 01\r";
  for (int i = 0; i < 24; i++) answer += "43 01 01 33\r";
  answer += "43 01 01 71\r";  // the line the link has no room for
  EXPECT_EQ(Ask("03", answer, kStoredCodesAnswer), kWrong);
  EXPECT_EQ(ElmReplyLines.Length(), Str255::kMax);
  EXPECT_EQ(ElmReplyLines[Str255::kMax], 13);

  std::string refusals;
  for (int i = 0; i < 40; i++) refusals += i % 3 ? "43 01 01 33\r" : "7F 03 12\r";
  EXPECT_EQ(Ask("03", refusals, kStoredCodesAnswer), kWrong);
}

}  // namespace
