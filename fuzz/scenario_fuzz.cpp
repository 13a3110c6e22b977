// Scenario files as a user may write them: refused with a reason, never a crash.
// An input whose first line is "#*N" stands for the rest repeated N times, so that
// short inputs reach the size and nesting limits ("#*400000\na." is a key 400,000
// parts deep).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "devices/scenario.h"

namespace {

// Up to a little over the size limit, so that the limit itself is reached.
constexpr size_t kMaxExpanded = devices::kMaxScenarioBytes + 4096;

std::string Expand(std::string_view in) {
  if (!in.starts_with("#*")) return std::string(in);
  size_t end = in.find('\n');
  if (end == std::string_view::npos) return std::string(in);
  size_t times = 0;
  for (char c : in.substr(2, end - 2)) {
    if (c < '0' || c > '9') return std::string(in);
    times = std::min<size_t>(times * 10 + static_cast<size_t>(c - '0'), kMaxExpanded);
  }
  std::string_view part = in.substr(end + 1);
  std::string out;
  if (part.empty()) return out;
  times = std::min(times, kMaxExpanded / part.size());
  out.reserve(times * part.size());
  for (size_t i = 0; i < times; i++) out += part;
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text = Expand(std::string_view(reinterpret_cast<const char*>(data), size));
  devices::Scenario scenario;
  std::string error;
  bool ok = devices::ParseScenario(text, "fuzz.toml", &scenario, &error);
  if (!ok && error.rfind("fuzz.toml", 0) != 0) std::abort();  // every refusal names the file
  if (ok && text.size() > devices::kMaxScenarioBytes) std::abort();
  return 0;
}
