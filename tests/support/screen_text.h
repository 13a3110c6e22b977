// The machine's text screen as text, for cell-by-cell comparisons with readable
// failures: characters as UTF-8 (code page 437), attributes as numbers.
#pragma once

#include <string>

#include "pc/cp437.h"
#include "pc/machine.h"
#include "pc/screen_dump.h"
#include "pc/video.h"

namespace testing_support {

// Columns x to x + length - 1 of row y, all 1-based.
inline std::string ScreenText(pc::Machine& m, int x, int y, int length) {
  std::string out;
  const uint8_t* t = m.video().text();
  for (int i = 0; i < length; i++) pc::AppendUtf8(out, pc::kCp437[t[((y - 1) * 80 + x - 1 + i) * 2]]);
  return out;
}

inline std::string ScreenRow(pc::Machine& m, int y) { return pc::ScreenRowText(m.video(), y); }

inline uint8_t AttrAt(pc::Machine& m, int x, int y) { return m.video().text()[((y - 1) * 80 + x - 1) * 2 + 1]; }

// True when every cell from x to x + length - 1 of row y has `attr`.
inline bool AttrRun(pc::Machine& m, int x, int y, int length, uint8_t attr) {
  for (int i = 0; i < length; i++) {
    if (AttrAt(m, x + i, y) != attr) return false;
  }
  return true;
}

inline pc::MachineConfig WithAdapter(pc::Adapter adapter) {
  pc::MachineConfig c;
  c.adapter = adapter;
  return c;
}

// The whole screen, cursor and blink state: equal dumps, equal screens.
inline std::string WholeScreen(pc::Machine& m) { return pc::ScreenDump(m.video()); }

// Something written over every cell, so that a restore that misses one shows.
inline void FillScreenWithPattern(pc::Machine& m) {
  uint8_t* t = m.video().text();
  for (int i = 0; i < 2000; i++) {
    t[i * 2] = static_cast<uint8_t>('A' + i % 26);
    t[i * 2 + 1] = static_cast<uint8_t>(i % 251 + 1);
  }
}

}  // namespace testing_support
