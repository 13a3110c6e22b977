// Apart from the verbs themselves, so that code using only the verbs does not need the
// script runner.
#include "devices/controller_verbs.h"

namespace devices {

ScriptVerbs ControllerScriptVerbs() { return {{"joy", JoyVerb}, {"joy-button", JoyButtonVerb}, {"pad", PadVerb}}; }

}  // namespace devices
