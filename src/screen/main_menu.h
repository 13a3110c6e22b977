// The main screen: a title bar and a small framed menu of the three entries.
#pragma once

// Runs the entry chosen, read_codes or clear_codes, and stands again, until Quit or Esc.
void ScreenMainMenu(void (*read_codes)(), void (*clear_codes)());
