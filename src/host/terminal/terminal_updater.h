// An update of the screen's cells in bytes of its own, from the terminal's description:
// it keeps what the terminal was last sent (each cell, its colours and modes, where its
// cursor is) and sends only what differs, by the shortest of a plain cell diff and a
// scroll of the changed rows. ncurses' own update ends each time in the default
// attributes and reaches a cell by an address; on the benchmark's terminals this sends
// about a sixth fewer bytes for a move of a menu's bar and half for a list that scrolls
// (bench/README-screen.md).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace host {

// How the terminal shows a cell: its colour numbers (-1 its own) and modes.
struct TermLook {
  int fg = -1, bg = -1;
  bool bold = false, blink = false, underline = false, reverse = false;
  bool operator==(const TermLook&) const = default;
};

struct TermCell {
  char32_t ch = ' ';
  TermLook look;
  uint32_t attrs = 0;  // ncurses' attributes and pair for the same look, carried along
  int pair = 0;
};

// The sequences of the terminal's description an update is made of: the plain ones
// with their padding resolved, those with parameters (cup, vpa, hpa, csr, ech, setaf,
// setab, cud, cuu, cuf, cub) as terminfo writes them. Empty: the terminal has none.
struct TermSequences {
  std::string cup, vpa, hpa, csr, ech, ind, ri, sgr0, el, op, setaf, setab, bold, blink, smul, rev;
  std::string cud1, cuu1, cuf1, cub1, cud, cuu, cuf, cub;
  bool bce = false;  // blanks erased take the present background
  int colours = 0;   // 16, 8 or 0 (none): the colours in use
};
// The sequences of the terminal ncurses has set up; `out_fd` the terminal's, whose
// driver may turn a line feed into a new line.
TermSequences ReadTermSequences(int colours, int out_fd);

class TerminalUpdater {
 public:
  explicit TerminalUpdater(TermSequences sequences = {});

  // The terminal cleared, `rows` x `columns`, its state unknown.
  void Reset(int rows, int columns);
  // The terminal's state is no longer known (stopped and continued).
  void Forget();
  // A cell for the next update.
  void Put(int row, int column, const TermCell& cell);

  // The update in `bytes` (the cursor taken to `cursor_row`, `cursor_column` unless
  // hidden); false when it cannot be had by bytes of its own (a cell only ncurses may
  // write, a look the description cannot show, a terminal of another size), and then
  // nothing is changed. `top`, `bottom`: the rows the bytes changed.
  bool Update(int rows, int columns, bool cursor_shown, int cursor_row, int cursor_column, std::string* bytes, int* top,
              int* bottom);
  // What the terminal shows at a cell, as far as the bytes sent say.
  const TermCell& Shown(int row, int column) const;

  // The bytes that leave the terminal as ncurses last left it: default attributes, its
  // cursor at `row`, `column`.
  std::string HandBack(int row, int column);
  // ncurses' update went out: the changes are on the terminal, the cursor at `row`,
  // `column`, default attributes.
  void TookCurses(int rows, int columns, int row, int column);

 private:
  // What the terminal is in, as far as the bytes sent so far say.
  struct State {
    TermLook look;
    bool modes_known = false, colours_known = false;
    int row = -1, column = -1;  // -1: unknown
  };
  struct Change {
    int row, column;
    TermCell cell;
  };
  class Out;

  bool Writable(int row, int column, char32_t ch) const;
  bool Showable(const TermLook& look) const;
  void SetKnownAt(int row, int column);

  TermSequences seq_;
  bool own_ = false;  // the description has what updates of their own need
  std::vector<TermCell> shadow_;
  int rows_ = 0, columns_ = 0;
  std::vector<Change> changes_;
  State state_;
};

}  // namespace host
