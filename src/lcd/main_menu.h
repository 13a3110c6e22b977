// The top level of the program on the LCD: a heading and three entries.
#pragma once

// Runs the entry chosen, read_codes or clear_codes, and is drawn again, until Quit or
// the cancel key.
void LcdMainMenu(void (*read_codes)(), void (*clear_codes)());
