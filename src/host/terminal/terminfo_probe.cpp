/*
 * Checks a terminal's type against terminfo and its window size against the drawing limit.
 */
#include "host/terminal/terminfo_probe.h"

#include <curses.h>
#include <sys/ioctl.h>
#include <term.h>

namespace host {

bool TerminalTypeKnown(const char* term, int fd) {
  int error = 0;
  TERMINAL* saved = cur_term;
  // With null in place of `&error`, setupterm would exit the program on failure.
  if (setupterm(term, fd, &error) != OK) return false;
  // set_curterm returns the description it replaces, so the probe's is freed.
  del_curterm(set_curterm(saved));
  return true;
}

bool TooLargeToDraw(int height, int width) { return height > kLargestTerminalSide || width > kLargestTerminalSide; }

std::string TerminalTooLarge(int fd) {
  struct winsize size {};
  // winsize's unsigned shorts reach 65535, past the limit.
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0 || !TooLargeToDraw(size.ws_row, size.ws_col)) return "";
  return std::to_string(size.ws_col) + "x" + std::to_string(size.ws_row);
}

}  // namespace host
