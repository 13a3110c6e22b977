// The top level of the program on the LCD: a heading and three entries.
#pragma once

void LcdMainMenu();
