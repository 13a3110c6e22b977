#include "base/settings.h"
#include "dtc/dtc.h"
#include "lcd/message_box.h"
#include "screen/window.h"

void ShowCodeDescription(const Str255& code) {
  Str255 text = CodeDescriptionText(code);
  if (UseLcd) {
    LcdMessageBox(text, false, " Continue ", "", 0);
  } else {
    ScreenMessageBox(25, 8, 55, 0, 11, code, text, false, " Continue ", " ", 0);
  }
}
