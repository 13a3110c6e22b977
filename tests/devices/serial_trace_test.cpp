// The text form of a line recording: every byte survives it, a person can read it, and a
// file cut short still reads up to where it ends.
#include "devices/serial_trace.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using devices::Trace;
using devices::TraceKind;

std::string WithMagic(const std::string& body) { return std::string(devices::kTraceMagic) + "\n" + body; }

TEST(SerialTrace, EveryByteValueGoesThroughTheTextAndBack) {
  std::string all;
  // The counter is an int because an eight-bit one could never reach 256 and the loop would not
  // end.
  for (int b = 0; b < 256; b++) all += static_cast<char>(b);
  std::string escaped = devices::EscapeTraceBytes(all);
  // Only printable ASCII in the text, so that it reads and diffs as text.
  for (char c : escaped) EXPECT_TRUE(c >= ' ' && c <= '~') << int(static_cast<unsigned char>(c));
  // A printable character stands for itself, except the backslash and the double quote, which have
  // a meaning in the text and are checked in escaped form below.
  for (int b = ' '; b <= '~'; b++) {
    if (b == '\\' || b == '"') continue;
    EXPECT_EQ(devices::EscapeTraceByte(static_cast<uint8_t>(b)), std::string(1, char(b)));
  }
  // Carriage return, line feed and tab have short escapes of their own. The other unprintable
  // bytes become \x and two capital hexadecimal digits, so the single byte 0x1B is written as four
  // characters.
  EXPECT_EQ(devices::EscapeTraceBytes("\r\n\t\\\"\x1B\x7F\x80\xFF"), "\\r\\n\\t\\\\\\\"\\x1B\\x7F\\x80\\xFF");

  // The start of an event ends in a space, so the kind follows it directly. Port index 0 is
  // written COM1 and 1 is COM2; "tx" must read back as bytes from the PC and "rx" as bytes to it.
  std::string text = WithMagic(devices::TraceEventStart(pc::Microseconds(5), 0) + "tx \"" + escaped + "\"\n" +
                               devices::TraceEventStart(pc::Microseconds(6), 1) + "rx \"" + escaped + "\"\n");
  Trace trace;
  std::string error;
  ASSERT_TRUE(devices::ParseTrace(text, "t", &trace, &error)) << error;
  ASSERT_EQ(trace.events.size(), 2u);
  EXPECT_EQ(trace.events[0].bytes, all);
  EXPECT_EQ(trace.events[0].kind, TraceKind::kFromPc);
  EXPECT_EQ(trace.events[1].bytes, all);
  EXPECT_EQ(trace.events[1].kind, TraceKind::kToPc);
  EXPECT_EQ(trace.events[1].com, 1);
}

TEST(SerialTrace, TimesAreExactToTheNanosecond) {
  // Three days are 259,200,000,000 microseconds, far more than 32 bits hold, while one nanosecond
  // needs all three decimals. Both ends of the range must come back equal, not merely close.
  const pc::Time times[] = {pc::Time{}, pc::Nanoseconds(1), pc::Nanoseconds(1041666), pc::Seconds(86400 * 3)};
  for (pc::Time t : times) {
    Trace trace;
    std::string error;
    ASSERT_TRUE(devices::ParseTrace(WithMagic(devices::TraceEventStart(t, 0) + "open\n"), "t", &trace, &error))
        << error;
    ASSERT_EQ(trace.events.size(), 1u);
    EXPECT_EQ(trace.events[0].at, t);
  }
  // 1,041,666 ns is 1041.666 microseconds, padded on the left to 15 characters so that the ports
  // line up in a column.
  EXPECT_EQ(devices::TraceEventStart(pc::Nanoseconds(1041666), 1), "       1041.666 COM2 ");
}

TEST(SerialTrace, LineEventsReadBackAsTheyWereWritten) {
  // The second number is the UART's line control byte. Bits 0-1 give the data bits less five, bit
  // 2 the second stop bit, bit 3 turns parity on, bit 4 makes it even and bit 5 makes it fixed. So
  // 0x1A is 7E1, and 0x28, fixed but not even, is mark parity: 5M1.
  struct Case {
    pc::LineSettings line;
    const char* text;
  } cases[] = {
      {{9600, 0x03, 0}, "9600 8N1"}, {{1200, 0x1A, 0}, "1200 7E1"},   {{19200, 0x0F, 0}, "19200 8O2"},
      {{110, 0x28, 0}, "110 5M1"},   {{38400, 0x3B, 0}, "38400 8S1"}, {{0, 0x03, 0}, "0 8N1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(devices::FormatLineFormat(c.line), c.text);
    Trace trace;
    std::string error;
    ASSERT_TRUE(devices::ParseTrace(WithMagic("1.000 COM1 line " + std::string(c.text) + "\n"), "t", &trace, &error))
        << error;
    ASSERT_EQ(trace.events.size(), 1u);
    EXPECT_EQ(trace.events[0].line.baud, c.line.baud);
    EXPECT_EQ(trace.events[0].line.lcr, c.line.lcr);
  }
  // 0x0B has bits 0, 1 and 3 set. A zero byte still needs a word, and "none" must read back as
  // zero below.
  EXPECT_EQ(devices::FormatModemLines(0x0B), "DTR RTS OUT2");
  EXPECT_EQ(devices::FormatModemLines(0x00), "none");
  Trace trace;
  std::string error;
  // Times may leave out the decimals, and a # line goes to the header without its mark instead of
  // becoming an event.
  ASSERT_TRUE(devices::ParseTrace(WithMagic("# header\n1 COM2 modem DTR LOOP\n2 COM2 modem none\n3 COM2 break on\n"),
                                  "t", &trace, &error))
      << error;
  ASSERT_EQ(trace.events.size(), 3u);
  EXPECT_EQ(trace.header, std::vector<std::string>{"header"});
  // DTR is 0x01 and LOOP is 0x10, together 0x11.
  EXPECT_EQ(trace.events[0].line.mcr, 0x11);
  EXPECT_EQ(trace.events[1].line.mcr, 0x00);
  EXPECT_EQ(trace.events[2].kind, TraceKind::kBreak);
  // Break is bit 6 of the line control byte, and the event carries that bit alone, without a word
  // format.
  EXPECT_EQ(trace.events[2].line.lcr, 0x40);
}

TEST(SerialTrace, AMalformedLineIsRefusedWithItsNumberAndReason) {
  struct Case {
    std::string body, error;
  } cases[] = {
      {"x COM1 open\n", "t:2: expected a time in microseconds"},
      {"1.2345 COM1 open\n", "t:2: expected a time in microseconds"},
      {"1 COM3 open\n", "t:2: expected COM1 or COM2"},
      {"1 COM1 shout\n", "t:2: unknown event 'shout'"},
      {"1 COM1 \x1b]0;X\a\n", "t:2: unknown event '\\x1B]0;X\\x07'"},
      {"1 COM1 tx ATZ\n", "t:2: expected the bytes in double quotes"},
      {"1 COM1 tx \"A\x01\"\n", "t:2: a byte that is not printable must be escaped"},
      {"1 COM1 tx \"\\q\"\n", "t:2: unknown escape \\q"},
      {"1 COM1 tx \"\\\x1b\"\n", "t:2: unknown escape \\\\x1B"},
      {"1 COM1 tx \"\\x4G\"\n", "t:2: expected two hexadecimal digits after \\x"},
      {"1 COM1 tx \"AB\n", "t:2: the bytes have no closing quote"},
      {"1 COM1 tx \"AB\" C\n", "t:2: unexpected text after the event"},
      {"1 COM1 line fast 8N1\n", "t:2: expected a line speed"},
      {"1 COM1 line 9600 9N1\n", "t:2: expected a format such as 8N1"},
      {"1 COM1 modem DSR\n", "t:2: unknown modem line 'DSR'"},
      {"1 COM1 break maybe\n", "t:2: expected break on or off"},
      {"2 COM1 open\n\n1 COM1 close\n", "t:4: the time goes back"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    Trace trace;
    std::string error;
    EXPECT_FALSE(devices::ParseTrace(WithMagic(c.body), "t", &trace, &error));
    EXPECT_EQ(error, c.error);
  }
  Trace trace;
  std::string error;
  EXPECT_FALSE(devices::ParseTrace("[car]\nignition = true\n", "car.toml", &trace, &error));
  EXPECT_EQ(error, "car.toml:1: not a trace (its first line is not \"" + std::string(devices::kTraceMagic) + "\")");
  // The first line has to match whole: a longer one that merely starts with the magic is refused,
  // but a carriage return before the newline is allowed.
  EXPECT_FALSE(devices::IsTrace(std::string(devices::kTraceMagic) + "0\n"));
  EXPECT_TRUE(devices::IsTrace(std::string(devices::kTraceMagic) + "\r\n"));
}

// What a killed recorder leaves: the file ends anywhere, even inside an escape.
TEST(SerialTrace, ATraceCutAnywhereReadsUpToWhereItEnds) {
  const std::string full = WithMagic(
      "# COM1: elm\n"
      "     0.000 COM1 open\n"
      "    10.000 COM1 line 9600 8N1\n"
      "  2000.000 COM1 tx \"01 01\\r\"\n"
      "  3000.000 COM1 rx \"41 01 \\x1B\\r>\"\n");
  const std::string all_tx = "01 01\r", all_rx = "41 01 \x1B\r>";
  size_t last_events = 0;
  std::string last_rx;
  // The shortest cut keeps the magic without its newline, and the last one is the whole text.
  for (size_t cut = devices::kTraceMagic.size(); cut <= full.size(); cut++) {
    SCOPED_TRACE("cut after " + std::to_string(cut) + " bytes: " + full.substr(0, cut));
    Trace trace;
    std::string error;
    ASSERT_TRUE(devices::ParseTrace(full.substr(0, cut), "t", &trace, &error)) << error;
    // Nothing appears that was not written, nothing read earlier goes away.
    EXPECT_GE(trace.events.size(), last_events);
    last_events = trace.events.size();
    for (const devices::TraceEvent& e : trace.events) {
      if (e.kind == TraceKind::kFromPc) {
        EXPECT_TRUE(all_tx.starts_with(e.bytes)) << e.bytes;
      }
      if (e.kind == TraceKind::kToPc) {
        // A cut inside \x1B must not yield a byte 0x01 from the half that is left: the bytes read
        // have to be a prefix of the real ones.
        EXPECT_TRUE(all_rx.starts_with(e.bytes)) << e.bytes;
        EXPECT_GE(e.bytes.size(), last_rx.size());
        last_rx = e.bytes;
      }
    }
  }
  // Open, line, tx and rx; the # line is no event.
  EXPECT_EQ(last_events, 4u);
  EXPECT_EQ(last_rx, all_rx);
}

}  // namespace
