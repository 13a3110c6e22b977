// The machine's wiring from the environment: any values are taken or refused with one
// line that names the variable and shows the value without a control byte, however
// long. The input is the values of QUIVELAN_COM1, QUIVELAN_COM2, QUIVELAN_CLOCK and
// QUIVELAN_VIDEO, one a line; the first byte says whether a terminal is attached.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "host/screen_env.h"
#include "host/wiring.h"
#include "pc/machine.h"

namespace {

constexpr const char* kVariables[] = {"QUIVELAN_COM1", "QUIVELAN_COM2", "QUIVELAN_CLOCK", "QUIVELAN_VIDEO"};

void Check(bool ok) {
  if (!ok) std::abort();
}

// A refusal as the user sees it: one line, nothing for the terminal to act on, and a
// huge value cut.
void CheckRefusal(const std::string& error) {
  Check(!error.empty() && error.size() < 2000);
  for (unsigned char c : error) Check(c >= ' ' && c != 0x7F);
  bool named = false;
  for (const char* variable : kVariables) named = named || error.find(variable) != std::string::npos;
  Check(named);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  const bool on_terminal = !input.empty() && (input[0] & 1);
  if (!input.empty()) input.remove_prefix(1);
  std::string values[std::size(kVariables)];
  bool set[std::size(kVariables)] = {};
  for (size_t i = 0; i < std::size(kVariables) && !input.empty(); i++) {
    size_t end = input.find('\n');
    values[i] = std::string(input.substr(0, end));
    // A NUL ends a variable's value in a real environment.
    values[i] = values[i].substr(0, values[i].find('\0'));
    set[i] = true;
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
  }
  host::Environment env = [&](const char* name) -> const char* {
    for (size_t i = 0; i < std::size(kVariables); i++) {
      if (std::string_view(name) == kVariables[i]) return set[i] ? values[i].c_str() : nullptr;
    }
    return nullptr;
  };

  host::Wiring wiring;
  std::string error;
  if (!host::ReadWiring(env, on_terminal, &wiring, &error)) CheckRefusal(error);
  for (const std::string& value : values) {
    host::LineWiring line;
    std::string reason;
    if (!host::ParseLine(value, &line, &reason)) Check(!reason.empty());
  }
  pc::MachineConfig config;
  error.clear();
  if (!host::VideoFromEnvironment(env, config, &error)) CheckRefusal(error);
  return 0;
}
