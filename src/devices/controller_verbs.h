// Script verbs that move and press the simulated controller on the game port:
//   joy X Y                  the stick's position, in port reads (1000 is at rest)
//   joy-button 1|2 down|up
//   pad BUTTON down|up       select, cancel, up, down, left, right, button1..button10
// Each takes the words after the verb and returns an error text, or empty.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "devices/input_script.h"

namespace pc {
class Machine;
}

namespace devices {

std::string JoyVerb(pc::Machine& machine, const std::vector<std::string>& args, int64_t* wait_ns);
std::string JoyButtonVerb(pc::Machine& machine, const std::vector<std::string>& args, int64_t* wait_ns);
std::string PadVerb(pc::Machine& machine, const std::vector<std::string>& args, int64_t* wait_ns);

// The three by name, for a script runner.
ScriptVerbs ControllerScriptVerbs();

}  // namespace devices
