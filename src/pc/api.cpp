/*
 * Carries out the PC services as free functions over one current Machine, passing each request to
 * its ports, memory, video, console or host. Functions that go through M() step the machine first;
 * the handler address, the command line and the program's end use the machine as it stands. Text
 * files keep their unwritten text in the machine, found by handle: Rewrite makes the entry, the
 * writes fill it, Close empties and removes it. Host errors that pass through Check end the
 * program.
 */
#include "pc/api.h"

#include <cstring>
#include <map>
#include <string>

#include "pc/console.h"
#include "pc/machine.h"
#include "pc/video.h"

namespace pc {

namespace {

// Steps the machine on each call, so the functions below call it once and keep the reference: a
// second call could run another interrupt halfway through their work. A current machine must
// exist, as the pointer is used untested.
Machine& M() {
  Machine* m = Machine::Current();
  m->Step();
  return *m;
}

// A threshold, not a limit: text is added whole and then written out once the buffer holds this
// much. With 100 bytes held, a text of 50 goes out as one write of 150.
constexpr size_t kTextBuffer = 128;

void Check(Machine& m, uint16_t error) {
  if (error != kDosOk) m.RunError(error);
}

// The buffer is emptied before the write, not after: if the write fails, the run-time error runs
// the exit procedures, and one that closes this file must not send the same bytes again.
void Flush(Machine& m, TextFile& f, std::string& buffer) {
  if (buffer.empty()) return;
  std::string out;
  out.swap(buffer);
  Check(m, m.host().WriteFile(f.handle, out));
}

// Looks the handle up without creating an entry, so a file that is closed or was never opened ends
// in a run-time error. The last line relies on RunError not returning.
std::string& Buffer(Machine& m, TextFile& f) {
  auto it = m.text_buffers().find(f.handle);
  if (f.handle == 0 || it == m.text_buffers().end()) m.RunError(kDosFileNotOpen);
  return it->second;
}

// The program wrote memory directly; a write into the text screen takes the screen.
void Written(Machine& m, uint16_t segment, uint16_t offset, uint32_t count) {
  if (m.video().InTextScreen(segment, offset, count)) m.console().TakeScreen();
}

}  // namespace

uint8_t PortIn(uint16_t port) {
  Machine& m = M();
  return m.ports().In(port);
}

void PortOut(uint16_t port, uint8_t value) {
  Machine& m = M();
  m.ports().Out(port, value);
}

void DisableInterrupts() { M().SetInterruptFlag(false); }
void EnableInterrupts() { M().SetInterruptFlag(true); }

void GetIntVec(uint8_t vector, FarPtr& address) { address = M().GetVector(vector); }
void SetIntVec(uint8_t vector, const FarPtr& address) { M().SetVector(vector, address); }
FarPtr HandlerAddress(InterruptHandler handler) { return Machine::Current()->HandlerAddress(handler); }

// A read of the BIOS tick count is how a program waits on the timer: it only looks.
static Machine& Reading(uint16_t segment, uint16_t offset) {
  // The test is on the first byte of the read, anywhere in the four of the tick count, so fetching
  // its high word alone counts as waiting too.
  Machine& m = M();
  if (segment == bda::kSegment && offset >= bda::kTickCount && offset < bda::kTickCount + 4) m.IdlePoll();
  return m;
}

uint8_t PeekB(uint16_t segment, uint16_t offset) { return Reading(segment, offset).PeekB(segment, offset); }
uint16_t PeekW(uint16_t segment, uint16_t offset) { return Reading(segment, offset).PeekW(segment, offset); }
uint32_t PeekL(uint16_t segment, uint16_t offset) { return Reading(segment, offset).PeekL(segment, offset); }
void PokeB(uint16_t segment, uint16_t offset, uint8_t v) {
  Machine& m = M();
  m.PokeB(segment, offset, v);
  Written(m, segment, offset, 1);
}
void PokeW(uint16_t segment, uint16_t offset, uint16_t v) {
  Machine& m = M();
  m.PokeW(segment, offset, v);
  Written(m, segment, offset, 2);
}

void MoveFromMemory(uint16_t segment, uint16_t offset, void* to, uint16_t count) {
  Machine& m = M();
  auto* dst = static_cast<uint8_t*>(to);
  // The offset wraps inside the segment, as 16-bit addressing does: after 0xFFFF comes 0x0000 of
  // the same segment, not the next one.
  for (uint16_t i = 0; i < count; i++) dst[i] = m.PeekB(segment, static_cast<uint16_t>(offset + i));
}

void MoveToMemory(const void* from, uint16_t segment, uint16_t offset, uint16_t count) {
  Machine& m = M();
  const auto* src = static_cast<const uint8_t*>(from);
  for (uint16_t i = 0; i < count; i++) m.PokeB(segment, static_cast<uint16_t>(offset + i), src[i]);
  Written(m, segment, offset, count);
}

void* GetMem(uint16_t size) { return M().GetMem(size); }
// The size is ignored; the block is found by its pointer alone.
void FreeMem(void* p, uint16_t) { M().FreeMem(p); }

void Intr(uint8_t number, Registers& regs) {
  Machine& m = M();
  switch (number) {
    case 0x10: m.video().Int10(regs); return;
    case 0x11: regs.ax = m.PeekW(bda::kSegment, bda::kEquipmentWord); return;
    // Any other interrupt number leaves the registers as they were and reports no error.
    default: return;
  }
}

void GetDate(uint16_t& year, uint16_t& month, uint16_t& day, uint16_t& day_of_week) {
  Machine& m = M();
  m.IdlePoll();
  int weekday = 0;
  CivilDate date = m.Date(&weekday);
  year = static_cast<uint16_t>(date.year);
  month = static_cast<uint16_t>(date.month);
  day = static_cast<uint16_t>(date.day);
  day_of_week = static_cast<uint16_t>(weekday);
}

void GetTime(uint16_t& hour, uint16_t& minute, uint16_t& second, uint16_t& hundredths) {
  Machine& m = M();
  m.IdlePoll();
  // Hundredths of a second since midnight. For 13:05:09.25 this is 4710925, which gives 25, then
  // 47109 % 60 = 9, 785 % 60 = 5 and 13. The hour has no remainder taken, so the time must stay
  // below 24 hours.
  int64_t cs = m.TimeOfDay().ns / 10000000;
  hundredths = static_cast<uint16_t>(cs % 100);
  second = static_cast<uint16_t>(cs / 100 % 60);
  minute = static_cast<uint16_t>(cs / 6000 % 60);
  hour = static_cast<uint16_t>(cs / 360000);
}

void GetHostDateTime(uint16_t& year, uint16_t& month, uint16_t& day, uint16_t& hour, uint16_t& minute,
                     uint16_t& second) {
  Machine& m = M();
  m.IdlePoll();
  Time time_of_day;
  // Date and time come from one call, so they belong together even at midnight; separate GetDate
  // and GetTime calls can fall on either side of it.
  CivilDate date = m.HostDate(&time_of_day);
  year = static_cast<uint16_t>(date.year);
  month = static_cast<uint16_t>(date.month);
  day = static_cast<uint16_t>(date.day);
  int64_t seconds = time_of_day.ns / Seconds(1).ns;
  second = static_cast<uint16_t>(seconds % 60);
  minute = static_cast<uint16_t>(seconds / 60 % 60);
  hour = static_cast<uint16_t>(seconds / 3600);
}

void Delay(uint16_t milliseconds) { M().Delay(Milliseconds(milliseconds)); }

int ParamCount() { return static_cast<int>(Machine::Current()->config().args.size()); }

// Counts from 1, so ParamStr(1) is args[0]; index 0, a negative one or one past the end gives an
// empty string.
Str255 ParamStr(int index) {
  const auto& args = Machine::Current()->config().args;
  if (index < 1 || index > static_cast<int>(args.size())) return Str255();
  return Str255(args[index - 1]);
}

void AddExitProc(ExitProc proc) { Machine::Current()->AddExitProc(proc); }
void Halt(uint16_t code) { Machine::Current()->Halt(code); }
void RunError(uint16_t code) { Machine::Current()->RunError(code); }

void Rewrite(TextFile& file, const Str255& name) {
  Machine& m = M();
  int handle = 0;
  Check(m, m.host().CreateFile(name.ToStd(), &handle));
  file.handle = static_cast<int16_t>(handle);
  // Creates the entry Buffer looks for, and drops any text left under a handle number used before.
  // It comes after Check, so a failed create leaves no entry and no changed handle.
  m.text_buffers()[handle].clear();
}

void Write(TextFile& file, const Str255& text) {
  Machine& m = M();
  std::string& t = Buffer(m, file);
  t.append(reinterpret_cast<const char*>(text.Data()), text.Length());
  if (t.size() >= kTextBuffer) Flush(m, file, t);
}

void WriteLn(TextFile& file) {
  Machine& m = M();
  std::string& t = Buffer(m, file);
  t += "\r\n";
  if (t.size() >= kTextBuffer) Flush(m, file, t);
}

void WriteRecord(TextFile& file, std::string_view record) {
  Machine& m = M();
  std::string& t = Buffer(m, file);
  t.append(record);
  Flush(m, file, t);
}

void Close(TextFile& file) {
  Machine& m = M();
  std::string& t = Buffer(m, file);
  Flush(m, file, t);
  m.text_buffers().erase(file.handle);
  // The file is marked closed before the host closes it, so an exit procedure run by a failing
  // close already sees handle 0. The flush has to precede the erase, which destroys the buffer
  // that t refers to.
  int handle = file.handle;
  file.handle = 0;
  Check(m, m.host().CloseFile(handle));
}

void ConsoleWrite(const Str255& text) {
  Machine& m = M();
  m.console().Write(text);
}

void ConsoleWriteLn(const Str255& text) {
  Machine& m = M();
  m.console().WriteLine(text);
}

void ConsoleWriteRecord(std::string_view record) {
  Machine& m = M();
  Check(m, m.host().WriteConsole(record));
}

void ErrorWriteLn(const Str255& text) {
  Machine& m = M();
  m.host().WriteError(text.ToStd() + "\n");
}

void ErrorWrite(const Str255& text) {
  Machine& m = M();
  m.host().WriteError(text.ToStd());
}

bool InputIsConsole() { return M().host().InputIsConsole(); }

// The range is tested first, so a port other than 0 or 1 is false without indexing the array or
// stepping the machine.
bool LineSimulated(int port) { return port >= 0 && port < 2 && M().config().simulated_lines[port]; }

bool OutputIsConsole() { return M().host().OutputIsConsole(); }

uint16_t CommitConsole() {
  Machine& m = M();
  return m.host().CommitConsole();
}

// Keys can wait in three places: the host, the machine's queue and the console, which may hold the
// second half of an extended key. Left there, that scan code would be read as the next key.
void FlushKeyboard() {
  Machine& m = M();
  m.host().FlushKeyboard();
  while (m.KeyWaiting()) m.TakeKey();
  m.console().ForgetPendingKey();
}

int ExitCode() { return M().exit_code(); }

bool KeyPressed() {
  Machine& m = M();
  // After ReadKey has returned the 0 of an extended key, its scan code still counts as a key
  // waiting. The idle poll is made only when there is nothing to read.
  bool waiting = m.KeyWaiting() || m.console().ExtendedPending();
  if (!waiting) m.IdlePoll();
  return waiting;
}

uint8_t ReadKey() {
  Machine& m = M();
  return m.console().ReadKey();
}

void Window(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2) {
  Machine& m = M();
  m.console().TakeScreen();
  m.console().SetWindow(x1, y1, x2, y2);
}

// To restore these corners with Window, add 1 to each: 0, 0, 79, 24 goes back as 1, 1, 80, 25.
void GetWindow(uint8_t& left, uint8_t& top, uint8_t& right, uint8_t& bottom) {
  Console& c = M().console();
  left = static_cast<uint8_t>(c.left());
  top = static_cast<uint8_t>(c.top());
  right = static_cast<uint8_t>(c.right());
  bottom = static_cast<uint8_t>(c.bottom());
}

void GotoXY(uint8_t x, uint8_t y) {
  Machine& m = M();
  m.console().TakeScreen();
  m.console().GotoXY(x, y);
}

uint8_t WhereX() { return static_cast<uint8_t>(M().console().WhereX()); }
uint8_t WhereY() { return static_cast<uint8_t>(M().console().WhereY()); }
void SetTextAttr(uint8_t attr) { M().console().set_attr(attr); }
uint8_t TextAttr() { return M().console().attr(); }

void ClrScr() {
  Machine& m = M();
  m.console().TakeScreen();
  m.console().ClrScr();
}

void WriteText(const Str255& text) {
  Machine& m = M();
  m.console().TakeScreen();
  // Str255 characters count from 1. The index is an int, so a text of 255 characters ends the loop
  // where a byte would wrap to 0.
  for (int i = 1; i <= text.Length(); i++) m.console().WriteChar(text[i]);
}

void WriteChar(uint8_t c) {
  Machine& m = M();
  m.console().TakeScreen();
  m.console().WriteChar(c);
}

}  // namespace pc
