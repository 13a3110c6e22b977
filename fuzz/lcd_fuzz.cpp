// The display's command parser on any byte stream: it stays in step and in bounds.
#include <cstdint>
#include <cstdlib>

#include "devices/lcd_display.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  devices::LcdDisplay lcd;
  for (size_t i = 0; i < size; i++) {
    lcd.Take(data[i]);
    if (lcd.cursor_column() < 1 || lcd.cursor_column() > 21 || lcd.cursor_row() < 1 || lcd.cursor_row() > 4) {
      std::abort();
    }
  }
  return 0;
}
