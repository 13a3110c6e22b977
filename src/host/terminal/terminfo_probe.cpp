/*
 * Looks a type up by a trial setupterm, then puts the previous cur_term back, freeing the trial's.
 */
#include "host/terminal/terminfo_probe.h"

#include <curses.h>
#include <term.h>

namespace host {

bool TerminalTypeKnown(const char* term, int fd) {
  int error = 0;
  TERMINAL* saved = cur_term;
  if (setupterm(term, fd, &error) != OK) return false;
  del_curterm(set_curterm(saved));
  return true;
}

}  // namespace host
