// The PC as the program sees it: ports, interrupts, memory, BIOS and DOS services and
// the console. Every call first lets the machine catch up to the present, running any
// interrupt that has come due, as a CPU takes interrupts between instructions.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/str255.h"
#include "pc/bios_data.h"
#include "pc/game_port_bits.h"
#include "pc/pic_registers.h"
#include "pc/registers.h"
#include "pc/scan_codes.h"
#include "pc/uart_registers.h"
#include "pc/video_ports.h"

namespace pc {

// I/O ports.
uint8_t PortIn(uint16_t port);
void PortOut(uint16_t port, uint8_t value);

// The CPU's interrupt flag (CLI/STI).
void DisableInterrupts();
void EnableInterrupts();

// Interrupt vectors through DOS (int 21h, AH=35h and AH=25h).
void GetIntVec(uint8_t vector, FarPtr& address);
void SetIntVec(uint8_t vector, const FarPtr& address);
// The address of one of the program's interrupt routines.
FarPtr HandlerAddress(InterruptHandler handler);

// The first megabyte.
uint8_t PeekB(uint16_t segment, uint16_t offset);
uint16_t PeekW(uint16_t segment, uint16_t offset);
uint32_t PeekL(uint16_t segment, uint16_t offset);
void PokeB(uint16_t segment, uint16_t offset, uint8_t value);
void PokeW(uint16_t segment, uint16_t offset, uint16_t value);
void MoveFromMemory(uint16_t segment, uint16_t offset, void* to, uint16_t count);
void MoveToMemory(const void* from, uint16_t segment, uint16_t offset, uint16_t count);

// The heap. Failure is the run-time error 203, as the run-time library gives it.
void* GetMem(uint16_t size);
void FreeMem(void* p, uint16_t size);

// BIOS services: int 10h (video), 11h (equipment).
void Intr(uint8_t number, Registers& regs);

// DOS time of day (int 21h, AH=2Ch) and the calibrated busy-wait delay.
void GetTime(uint16_t& hour, uint16_t& minute, uint16_t& second, uint16_t& hundredths);
// DOS date (int 21h, AH=2Ah); day_of_week 0 is a Sunday.
void GetDate(uint16_t& year, uint16_t& month, uint16_t& day, uint16_t& day_of_week);
// Beyond DOS: the date and time of the computer the machine runs on. On the real clock
// they are the DOS clock's; on the virtual clock the DOS time of day is made up.
void GetHostDateTime(uint16_t& year, uint16_t& month, uint16_t& day, uint16_t& hour, uint16_t& minute,
                     uint16_t& second);
void Delay(uint16_t milliseconds);

// Beyond the PC: what is on a COM line (0: COM1) is the built-in simulation of a
// device, not one of the computer the machine runs on.
bool LineSimulated(int port);

// The command line.
int ParamCount();
Str255 ParamStr(int index);

// Program end. Exit procedures run on every way out, newest first.
void AddExitProc(ExitProc proc);
[[noreturn]] void Halt(uint16_t code);
[[noreturn]] void RunError(uint16_t code);

// Text files, with the run-time library's I/O checking on: any error ends the program
// with a run-time error whose number is the DOS error.
struct TextFile {
  int16_t handle;  // 0: closed
};
void Rewrite(TextFile& file, const Str255& name);
void Write(TextFile& file, const Str255& text);
void WriteLn(TextFile& file);
void Close(TextFile& file);
// Beyond DOS: a record of any length (a row of a log), after what the file's buffer
// holds, in one write of the host, so that no stop of the program cuts it in two.
void WriteRecord(TextFile& file, std::string_view record);

// The console: standard output, line by line, through the same I/O checking.
void ConsoleWrite(const Str255& text);
void ConsoleWriteLn(const Str255& text = Str255());

// The same on standard output, which the screen does not share.
void ConsoleWriteRecord(std::string_view record);

// Standard error (DOS handle 2), a line: what went wrong, apart from the console's output.
void ErrorWriteLn(const Str255& text);
// Standard error (DOS handle 2), without a line end: a question whose answer follows.
void ErrorWrite(const Str255& text);
// Standard input is the console device (int 21h AX=4400h on handle 0): somebody can
// answer a question.
bool InputIsConsole();
// Standard output is the console device (int 21h AX=4400h on handle 1): somebody reads it.
bool OutputIsConsole();
// What was written to standard output is in its file, on the disk (int 21h AH=68h on
// handle 1): 0, or the DOS error that kept it from there. No run-time error: the program
// decides what follows.
uint16_t CommitConsole();
// The keys typed ahead are thrown away (int 21h AH=0Ch): the next key is one typed after.
void FlushKeyboard();
// In an exit procedure: the code the program is ending with (the run-time library's
// ExitCode).
int ExitCode();

// The console's keyboard: extended keys come as 0, then the scan code.
bool KeyPressed();
uint8_t ReadKey();

// ---- The console on the 80x25 screen: window, cursor, attribute, writing ----
// Coordinates are 1-based; the cursor's are relative to the window. Each of these
// except the readers takes the screen from the line output.
// The window by its screen corners; ignored when outside the screen or crossed.
void Window(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2);
// The window's corners, 0-based screen columns and rows.
void GetWindow(uint8_t& left, uint8_t& top, uint8_t& right, uint8_t& bottom);
void GotoXY(uint8_t x, uint8_t y);  // a place outside the window is ignored
uint8_t WhereX();
uint8_t WhereY();
void SetTextAttr(uint8_t attr);
uint8_t TextAttr();
void ClrScr();  // blanks in the current attribute; the cursor to the top-left
// At the cursor in the current attribute, every byte a character: wrapping at the
// window's right edge and scrolling the window at its bottom.
void WriteText(const Str255& text);
void WriteChar(uint8_t c);

}  // namespace pc
