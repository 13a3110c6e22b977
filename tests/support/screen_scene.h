// The screen as the program sets it up around its menu: start-up initialisation, a
// full-screen window, the cursor hidden, bright backgrounds, the light blue screen.
#pragma once

#include "pc/api.h"
#include "screen/adapter.h"
#include "screen/save_stack.h"

namespace testing_support {

inline void OpenMenuScreen() {
  InitScreenStack();
  InitCursorShapes();
  OpenWindow(1, 1, 80, 25);
  SetCursor(CursorHidden);
  SetBlink(false);
  pc::SetTextAttr(0x97);
  pc::ClrScr();
}

}  // namespace testing_support
