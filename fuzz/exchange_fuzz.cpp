// Whatever the interface answers to "01 01", "03" and "04": the whole Read and Clear
// operations, their boxes, lists and debug records, on the screen or the LCD, end
// without a fault. The input is the three answers, each after a group separator (1D);
// the input's first byte chooses the LCD, the first key and whether the chip is an
// ELM327, whose clones' answers are read as well.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/displays.h"
#include "base/globals.h"
#include "base/settings.h"
#include "devices/lcd_display.h"
#include "elm/link.h"
#include "ops/obd.h"
#include "pc/api.h"
#include "pc/host.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "screen/adapter.h"
#include "screen/save_stack.h"
#include "serial/serial.h"
#include "support/fake_host.h"
#include "support/scripted_elm.h"

namespace {

std::string Part(const std::string& text, int n) {
  size_t start = 0;
  for (int i = 0; i < n; i++) {
    start = text.find('\x1D', start);
    if (start == std::string::npos) return "";
    start++;
  }
  return text.substr(start, text.find('\x1D', start) - start);
}

// The keys a patient user presses in turn, which leave every box and list in the end:
// choose Yes, confirm, leave, leave.
const uint16_t kKeys[] = {pc::bios_key::kLeft, pc::bios_key::kEnter, pc::bios_key::kEsc, pc::bios_key::kEsc};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  testing_support::FakeHost host;
  pc::Machine machine(&host);
  machine.MakeCurrent();
  ResetSystemGlobals();
  testing_support::ScriptedElm elm(machine);
  elm.On("01 01", Part(input, 1));
  elm.On("03", Part(input, 2));
  elm.On("04", Part(input, 3));
  machine.uart(0).Plug(&elm);
  devices::LcdDisplay lcd;
  machine.uart(1).Plug(&lcd);

  // The first byte also chooses where in the turn of keys the user starts.
  int key = input.empty() ? 0 : (static_cast<uint8_t>(input[0]) >> 1) & 3;
  std::function<void()> press = [&] {
    machine.PushKey(kKeys[key++ % 4]);
    machine.scheduler().At(machine.EventTime() + pc::Milliseconds(300), press);
  };
  machine.scheduler().At(pc::Milliseconds(300), press);
  machine.scheduler().At(pc::Seconds(600), [&] { machine.Halt(124); });

  try {
    InitScreenStack();
    InitCursorShapes();
    UseLcd = !input.empty() && (input[0] & 1);
    Elm327Family = !input.empty() && (input[0] & 8);
    Ui = UseLcd ? &LcdInterface : &ScreenInterface;
    ElmPort = 0;
    LcdPort = 1;
    DebugMode = true;
    pc::Rewrite(DebugLog, "obd.log");
    SerialOpen(0, kBaud9600, kParityNone, kDataBits8, kStopBits1, kFlowNone);
    if (UseLcd) SerialOpen(1, kBaud19200, kParityNone, kDataBits8, kStopBits1, kFlowNone);
    ReadTroubleCodes();
    ClearTroubleCodes();
    pc::Close(DebugLog);
    if (SavedScreenTop != nullptr) std::abort();  // every window closed again
    // To see what an input did: its debug log.
    if (std::getenv("FUZZ_SHOW_LOG")) std::fputs(host.files["obd.log"].c_str(), stderr);
  } catch (const pc::ProgramEnd& end) {
    std::fprintf(stderr, "the program ended with %d: %s\n", end.code, host.errors.c_str());
    std::abort();  // neither operation may end the program
  }
  return 0;
}
