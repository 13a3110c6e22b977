/*
 * Checks blinking, adapter detection and cursor shapes on a simulated PC with one of four video
 * adapters. A case builds a fresh AdapterRun, which makes its machine the current one, changes
 * BIOS data where needed, and calls functions that take no machine and so act on the current one.
 * Results are read from the video's state, from the BIOS data area and from the log of port writes
 * that PortSpy keeps. An empty log is a result too: the work was done without a direct write to
 * the video ports.
 */
#include "screen/adapter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/api.h"
#include "pc/video.h"
#include "support/fake_host.h"
#include "support/machine_fixture.h"
#include "support/screen_text.h"

namespace {

// Sits in front of the video ports and notes every write before passing it on.
class PortSpy : public pc::IoDevice {
 public:
  explicit PortSpy(pc::Machine& m) : m_(m) {
    // The video gives up its ports first, so that accesses in this range come to the spy, which
    // hands them on itself.
    m.ports().Unmap(&m.video());
    m.ports().Map(0x3B0, 0x3DF, this);
  }
  uint8_t In(uint16_t port) override { return m_.video().In(port); }
  void Out(uint16_t port, uint8_t value) override {
    char text[16];
    std::snprintf(text, sizeof text, "%03X=%02X ", port, value);
    // Noted before the check below, so a write to the wrong adapter's port, such as 3D8 on a mono
    // one, shows in the log although it reaches nothing.
    writes += text;
    // Only the ports the adapter decodes reach it.
    bool mono = m_.video().mono();
    if ((mono && port >= 0x3B4 && port <= 0x3BA) || (!mono && port >= 0x3D4 && port <= 0x3DA)) {
      m_.video().Out(port, value);
    }
  }
  std::string writes;

 private:
  pc::Machine& m_;
};

const char* Name(pc::Adapter a) {
  switch (a) {
    case pc::Adapter::kVga: return "VGA";
    case pc::Adapter::kEga: return "EGA";
    case pc::Adapter::kCga: return "CGA";
    case pc::Adapter::kMda: return "MDA";
  }
  return "?";
}

// The order of the members matters: the machine is built on the host, and the spy takes over the
// ports of a finished machine.
struct AdapterRun {
  explicit AdapterRun(pc::Adapter a) : machine(&host, testing_support::WithAdapter(a)), spy(machine) {
    machine.MakeCurrent();
    ResetSystemGlobals();
  }
  testing_support::FakeHost host;
  pc::Machine machine;
  PortSpy spy;
};

// Bit 5 of the CGA and MDA mode register, 20 hex, is blinking; the other bits must be rebuilt from
// the mode. Mode 3 gives 09, 80 columns with the picture on; mode 2 adds the colour-off bit 04, so
// with blinking it is 01+04+08+20, 2D. EGA and VGA change blinking with no port write in the log.
TEST(SetBlink, OnEachAdapter) {
  struct Case {
    pc::Adapter adapter;
    int mode;  // BIOS video mode byte, -1: as at power-on
    bool on;
    const char* writes;
    bool blink_after;  // what attribute bit 7 does afterwards
  } cases[] = {
      {pc::Adapter::kVga, -1, false, "", false},        {pc::Adapter::kVga, -1, true, "", true},
      {pc::Adapter::kEga, -1, false, "", false},        {pc::Adapter::kEga, -1, true, "", true},
      {pc::Adapter::kCga, 3, false, "3D8=09 ", false},  {pc::Adapter::kCga, 3, true, "3D8=29 ", true},
      {pc::Adapter::kCga, 1, false, "3D8=08 ", false},  {pc::Adapter::kCga, 1, true, "3D8=28 ", true},
      {pc::Adapter::kCga, 0, false, "3D8=0C ", false},  {pc::Adapter::kCga, 2, true, "3D8=2D ", true},
      {pc::Adapter::kCga, 4, false, "", true},  // a graphics mode: left alone, still blinking
      {pc::Adapter::kMda, -1, false, "3B8=09 ", false}, {pc::Adapter::kMda, -1, true, "3B8=29 ", true},
  };
  for (const Case& c : cases) {
    AdapterRun run(c.adapter);
    // Only the BIOS byte is changed and the video is not switched, so the register value has to
    // follow from that byte.
    if (c.mode >= 0) run.machine.PokeB(pc::bda::kSegment, pc::bda::kVideoMode, static_cast<uint8_t>(c.mode));
    // From the opposite state, so that a call that does nothing shows.
    if (c.mode != 4) {
      SetBlink(!c.on);
      run.spy.writes.clear();
    }
    // Read after the opposite call, so the comparison covers just the call under test.
    const uint8_t bios_copy = run.machine.PeekB(pc::bda::kSegment, pc::bda::kModeControl);
    SetBlink(c.on);
    EXPECT_EQ(run.machine.PeekB(pc::bda::kSegment, pc::bda::kModeControl), bios_copy) << "only the register is written";
    std::string what = std::string(Name(c.adapter)) + " mode " + std::to_string(c.mode) + (c.on ? " on" : " off");
    EXPECT_EQ(run.spy.writes, c.writes) << what;
    EXPECT_EQ(run.machine.video().blink(), c.blink_after) << what;
  }
}

// With the mono bits set, asking about colour first would lead to the MDA's write, 3B8=09; the
// empty log shows that the EGA test decided.
TEST(SetBlink, EgaTestComesFirstWhateverTheEquipmentSays) {
  AdapterRun run(pc::Adapter::kVga);
  run.machine.PokeW(pc::bda::kSegment, pc::bda::kEquipmentWord,
                    static_cast<uint16_t>(run.machine.PeekW(pc::bda::kSegment, pc::bda::kEquipmentWord) |
                                          pc::bda::kEquipmentVideoMono));
  SetBlink(false);
  EXPECT_EQ(run.spy.writes, "");
  EXPECT_FALSE(run.machine.video().blink());
}

TEST(AdapterTests, ColourAndEga) {
  struct Case {
    pc::Adapter adapter;
    bool colour, ega;
  } cases[] = {
      {pc::Adapter::kVga, true, true},
      {pc::Adapter::kEga, true, true},
      {pc::Adapter::kCga, true, false},
      {pc::Adapter::kMda, false, false},
  };
  for (const Case& c : cases) {
    AdapterRun run(c.adapter);
    EXPECT_EQ(IsColourAdapter(), c.colour) << Name(c.adapter);
    EXPECT_EQ(IsEgaOrBetter(), c.ega) << Name(c.adapter);
  }
}

// Only 30 hex means mono. The simulated card is a CGA throughout, so the answer comes from the
// equipment word and not from the hardware.
TEST(AdapterTests, EquipmentVideoBits) {
  struct Case {
    uint16_t bits;
    bool colour;
    uint16_t normal_cursor;
  } cases[] = {{0x00, true, 0x0607}, {0x10, true, 0x0607}, {0x20, true, 0x0607}, {0x30, false, 0x0C0D}};
  for (const Case& c : cases) {
    AdapterRun run(pc::Adapter::kCga);
    // The old bits are cleared first: a CGA starts with 20 hex, and 10 laid over it would make 30,
    // mono.
    run.machine.PokeW(
        pc::bda::kSegment, pc::bda::kEquipmentWord,
        static_cast<uint16_t>(
            (run.machine.PeekW(pc::bda::kSegment, pc::bda::kEquipmentWord) & ~pc::bda::kEquipmentVideoMask) | c.bits));
    EXPECT_EQ(IsColourAdapter(), c.colour) << "bits " << c.bits;
    InitCursorShapes();
    EXPECT_EQ(run.machine.video().cursor_shape(), c.normal_cursor) << "bits " << c.bits;
  }
}

TEST(Cursor, ShapesForTheAdapter) {
  struct Case {
    pc::Adapter adapter;
    uint16_t shapes[4];
  } cases[] = {
      {pc::Adapter::kVga, {0x0100, 0x0607, 0x0007, 0x0407}},
      {pc::Adapter::kCga, {0x0100, 0x0607, 0x0007, 0x0407}},
      {pc::Adapter::kMda, {0x0100, 0x0C0D, 0x000D, 0x060D}},
  };
  for (const Case& c : cases) {
    AdapterRun run(c.adapter);
    // A shape that no case expects, so one taken over from the BIOS data would show.
    run.machine.PokeW(pc::bda::kSegment, pc::bda::kCursorShape, 0x0F0F);
    InitCursorShapes();
    pc::Video& v = run.machine.video();
    EXPECT_EQ(v.cursor_shape(), c.shapes[CursorNormal]) << Name(c.adapter) << ": shown normal at start";
    EXPECT_FALSE(v.cursor_hidden());
    for (int kind = CursorHidden; kind <= CursorHalf; kind++) {
      SetCursor(static_cast<CursorKind>(kind));
      EXPECT_EQ(v.cursor_shape(), c.shapes[kind]) << Name(c.adapter) << " kind " << kind;
      EXPECT_EQ(v.cursor_hidden(), kind == CursorHidden) << Name(c.adapter) << " kind " << kind;
    }
    // A kind outside the table changes nothing.
    SetCursor(static_cast<CursorKind>(4));
    SetCursor(static_cast<CursorKind>(-1));
    // The loop ended on CursorHalf, so that shape must still stand.
    EXPECT_EQ(v.cursor_shape(), c.shapes[CursorHalf]) << Name(c.adapter);
    EXPECT_EQ(run.spy.writes, "") << "the cursor goes through the BIOS";
  }
}

// FFFF in CX is a marker: a BIOS that does not know the call leaves it, so a changed CX tells an
// EGA or VGA. The second call shows that BL=20 gets no such answer.
TEST(Bios, EgaInformationChangesCxOnlyOnEgaAndVga) {
  for (pc::Adapter a : {pc::Adapter::kVga, pc::Adapter::kEga, pc::Adapter::kCga, pc::Adapter::kMda}) {
    AdapterRun run(a);
    pc::Registers r;
    r.ax = 0x1200;
    r.bx = 0x0010;
    r.cx = 0xFFFF;
    pc::Intr(0x10, r);
    bool ega = a == pc::Adapter::kVga || a == pc::Adapter::kEga;
    EXPECT_EQ(r.cx != 0xFFFF, ega) << Name(a);
    r.ax = 0x1200;
    r.bx = 0x0020;  // another subfunction
    r.cx = 0xFFFF;
    pc::Intr(0x10, r);
    EXPECT_EQ(r.cx, 0xFFFF) << Name(a);
    pc::Registers e;
    pc::Intr(0x11, e);
    EXPECT_EQ(e.ax & pc::bda::kEquipmentVideoMask, a == pc::Adapter::kMda ? 0x30 : 0x20) << Name(a);
    EXPECT_EQ(run.machine.PeekB(pc::bda::kSegment, pc::bda::kVideoMode), a == pc::Adapter::kMda ? 7 : 3) << Name(a);
  }
}

}  // namespace
