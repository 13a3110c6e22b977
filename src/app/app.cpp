#include "app/app.h"

#include "pc/api.h"

void QuivelanMain() {
  pc::ConsoleWriteLn("");
  pc::ConsoleWriteLn("Quivelan, Version 0.96");
  pc::Halt(0);
}
