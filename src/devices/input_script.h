// A headless run's script: what the user does, one action a line, "<verb> <args...>",
// with blank lines and # comments. The runner is a device on the machine's clock, so a
// script by hand and a test take the same path.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace pc {
class Machine;
}

namespace devices {

// Carries out one action at the machine's present time; returns an error text, or
// empty. A verb may ask for the next action to wait by setting *wait_ns.
using ScriptVerb =
    std::function<std::string(pc::Machine& machine, const std::vector<std::string>& args, int64_t* wait_ns)>;

void RegisterScriptVerb(const std::string& name, ScriptVerb verb);

}  // namespace devices
