#include "app/displays.h"

#include "lcd/code_list.h"
#include "lcd/message_box.h"
#include "screen/code_list.h"
#include "screen/window.h"

namespace {

// Every box of the operations is this wide, in this colour.
int16_t ScreenBox(uint8_t top_row, const Str255& title, const Str255& text, bool two_buttons, const Str255& caption1,
                  const Str255& caption2, int16_t default_button) {
  return ScreenMessageBox(25, top_row, 55, 0, 11, title, text, two_buttons, caption1, caption2, default_button);
}

// The display has no room for a title, and one place for every box.
int16_t LcdBox(uint8_t, const Str255&, const Str255& text, bool two_buttons, const Str255& caption1,
               const Str255& caption2, int16_t default_button) {
  return LcdMessageBox(text, two_buttons, caption1, caption2, default_button);
}

}  // namespace

const UserInterface ScreenInterface = {ScreenBox, ScreenCodeList};
const UserInterface LcdInterface = {LcdBox, LcdCodeList};
