// Scenario files as a user may write them: refused with a reason, never a crash.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "devices/scenario.h"

extern const char* const kFuzzSeeds[] = {
    "[chip]\nidentity = \"ELM327 v1.5\"\nreset_time = 0.5\n",
    "[car]\nignition = false\nprotocol = 6\n[[car.unit]]\nname = \"engine\"\nlamp = true\ncodes = [\"P0301\"]\n",
    "[[fault]]\nrequest = \"03\"\nnth = 2\nkind = \"cut\"\nkeep = 4\n",
    "[[fault]]\nrequest = \"*\"\nkind = \"reply\"\ntext = \"41 01\\n7F\"\n",
    "[car.unit]\n",
    "x = ",
    nullptr};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  devices::Scenario s;
  std::string error;
  bool ok =
      devices::ParseScenario(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.toml", &s, &error);
  if (!ok && error.rfind("fuzz.toml", 0) != 0) std::abort();  // every refusal names the file
  return 0;
}
