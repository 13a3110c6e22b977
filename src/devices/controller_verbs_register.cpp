// Apart from the verbs themselves, so that code using only the verbs does not need the
// script runner.
#include "devices/controller_verbs.h"
#include "devices/input_script.h"

namespace devices {

void RegisterControllerScriptVerbs() {
  RegisterScriptVerb("joy", JoyVerb);
  RegisterScriptVerb("joy-button", JoyButtonVerb);
  RegisterScriptVerb("pad", PadVerb);
}

}  // namespace devices
