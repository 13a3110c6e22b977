/*
 * Runs one session from the command line to the exit code. Options become shared settings, the
 * Elm32x port is opened and probed, and then either the LCD or the screen runs its main menu until
 * that returns. Both menus are handed the same two operations, and Ui is pointed at the matching
 * display beforehand. Three flags record which ports and log are open, so the exit procedure
 * closes just what a run left behind.
 */
#include "app/app.h"

#include "app/displays.h"
#include "base/globals.h"
#include "base/settings.h"
#include "elm/link.h"
#include "input/controller.h"
#include "input/events.h"
#include "input/joystick.h"
#include "lcd/lcd.h"
#include "lcd/main_menu.h"
#include "ops/obd.h"
#include "ops/ui.h"
#include "pc/api.h"
#include "screen/adapter.h"
#include "screen/main_menu.h"
#include "screen/save_stack.h"
#include "serial/serial.h"

namespace {

// Which ports and files are open, for the exit procedure.
QV_GLOBAL bool ElmPortOpen;
QV_GLOBAL bool LcdPortOpen;
QV_GLOBAL bool DebugLogOpen;

// Each is marked closed first, so that an error while closing does not close it twice.
void CloseLcdPort() {
  LcdPortOpen = false;
  SerialClose(LcdPort);
}
void CloseDebugLog() {
  DebugLogOpen = false;
  pc::Close(DebugLog);
}
void CloseElmPort() {
  ElmPortOpen = false;
  SerialClose(ElmPort);
}

// Every way out, a run-time error or a break included, leaves the interrupt vectors and
// the controller as they were and the log's records on disk.
void ShutDownOnExit() {
  // On the ordinary ways out these flags are already false, so this has work to do when a run ends
  // early, for instance from inside a menu.
  if (LcdPortOpen) CloseLcdPort();
  if (DebugLogOpen) CloseDebugLog();
  if (ElmPortOpen) CloseElmPort();
}

void PrintHelp() {
  static const char* const kHelp[] = {
      "",
      "Quivelan V0.96",
      " Real-Mode application for reading/clearing scancodes, using an Elm32x device.",
      " Copyright (C) 2026 The Quivelan developers",
      "",
      " QUIVELAN [/COM2] [/LCD] [/LCDBAUD=b] [/DEBUG] [/?]",
      "  /COM2       Elm32x device is connected to COM2.  Default: COM1",
      "  /LCD        Show data on a Matrix Orbital 2041 Display.  Default: PC monitor.",
      "                The LCD display is assigned to the first unused COM port.",
      // "optional optional": the help screen as it has always read, word for word.
      "  /LCDBAUD=b  Specifies the transmission rate to the optional optional LCD",
      "                display, in bits per second.",
      "                  The following are valid values for b:",
      "                    1200      *1200 baud",
      "                    2400      *2400 baud",
      "                    9600      *9600 baud",
      "                    19200     *19200 baud (default)",
      "  /GPP        Enable input from Gravis Gamepad Pro joystick",
      "  /DEBUG      Logs data received from the Elm32x device to \"obd.log\".",
      "                Used primarily for debugging purposes.",
      "  /?          Displays this help screen.",
  };
  for (const char* line : kHelp) pc::ConsoleWriteLn(line);
}

// Reads the options; false when the help screen was asked for.
bool ReadOptions() {
  for (int i = 1; i <= pc::ParamCount(); i++) {
    Str255 arg = pc::ParamStr(i);
    // Options match in either case, and an argument that matches nothing is passed over without a
    // message.
    Str255 upper = UpperCase(arg);
    if (upper == Str255("/COM2")) ElmPort = 1;
    if (upper == Str255("/LCD")) UseLcd = true;
    if (Copy(upper, 1, 9) == Str255("/LCDBAUD=")) {
      // The prefix is nine characters long, so the value starts at 10: "/LCDBAUD=2400" gives
      // "2400", with Copy clipping the count. A value not listed here leaves LcdBaud as it was,
      // 19200 unless an earlier option changed it.
      Str255 value = Copy(arg, 10, Str255::kMax);
      if (value == Str255("9600")) LcdBaud = kBaud9600;
      if (value == Str255("2400")) LcdBaud = kBaud2400;
      if (value == Str255("1200")) LcdBaud = kBaud1200;
    }
    if (upper == Str255("/GPP")) UseGamepad = true;
    if (upper == Str255("/DEBUG")) DebugMode = true;
    // Help wins over the options before it and ends the scan; the caller then halts before a port
    // or the log is opened.
    if (arg == Str255("/?") || arg == Str255("?") || arg == Str255("-?")) return false;
  }
  return true;
}

void RunOnLcd() {
  Ui = &LcdInterface;
  SerialOpen(LcdPort, LcdBaud, kParityNone, kDataBits8, kStopBits1, kFlowNone);
  // Set once SerialOpen has returned, so the exit procedure leaves the port alone if the run ends
  // during the open.
  LcdPortOpen = true;
  LcdBlockCursor(false);
  LcdUnderlineCursor(false);
  LcdDefineGlyphs();
  LcdMainMenu(ReadTroubleCodes, ClearTroubleCodes);
  LcdClear();
  CloseLcdPort();
}

void RunOnScreen() {
  Ui = &ScreenInterface;
  OpenWindow(1, 1, 80, 25);
  SetCursor(CursorHidden);
  SetBlink(false);
  ScreenMainMenu(ReadTroubleCodes, ClearTroubleCodes);
  SetCursor(CursorNormal);
  RestoreWindow();
  SetBlink(true);
}

}  // namespace

void QuivelanMain() {
  // Registered before anything is opened; the flags it reads start out false.
  pc::AddExitProc(ShutDownOnExit);
  InitScreenStack();
  InitCursorShapes();
  DetectJoystick();

  // Defaults must precede ReadOptions, which touches a setting just when its option is given.
  UseLcd = false;
  ElmPort = 0;
  LcdPort = 1;
  LcdBaud = kBaud19200;
  DebugMode = false;

  if (!ReadOptions()) {
    PrintHelp();
    pc::Halt(0);
  }

  // The LCD gets the port the interface does not use: /COM2 makes ElmPort 1, which moves LcdPort
  // from 1 to 0.
  if (ElmPort == 1) LcdPort = 0;
  ClearControllerEvents();
  pc::ConsoleWriteLn("");
  pc::ConsoleWriteLn(kVersionLine);
  if (UseLcd) pc::ConsoleWriteLn("  LCD Display Enabled");
  if (DebugMode) {
    pc::ConsoleWriteLn("  Debug Mode Enabled");
    // The log has to be open before DetectInterface, the first exchange with the device.
    pc::Rewrite(DebugLog, "obd.log");
    DebugLogOpen = true;
  }

  SerialOpen(ElmPort, kBaud9600, kParityNone, kDataBits8, kStopBits1, kFlowNone);
  ElmPortOpen = true;
  if (!DetectInterface()) {
    pc::ConsoleWriteLn("  Warning: Elm32x device not detected!");
    // Each close clears its flag, so the exit procedure has nothing left to close after the halt.
    if (DebugMode) CloseDebugLog();
    CloseElmPort();
    pc::Halt(1);
  }
  pc::ConsoleWriteLn("  Elm32x device detected.");

  ProbeControllers(UseGamepad);

  if (UseLcd) {
    RunOnLcd();
  } else {
    RunOnScreen();
  }
  if (DebugMode) CloseDebugLog();
  CloseElmPort();
  pc::Halt(0);
}
