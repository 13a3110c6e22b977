#include "host/screen_env.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "base/quote.h"
#include "pc/screen_dump.h"

namespace host {

bool VideoFromEnvironment(const Environment& env, pc::MachineConfig& config, std::string* error) {
  const char* v = env("QUIVELAN_VIDEO");
  std::string name = v ? v : "vga";
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (name == "vga" || name.empty()) {
    config.adapter = pc::Adapter::kVga;
  } else if (name == "ega") {
    config.adapter = pc::Adapter::kEga;
  } else if (name == "cga") {
    config.adapter = pc::Adapter::kCga;
  } else if (name == "mda") {
    config.adapter = pc::Adapter::kMda;
  } else {
    *error = "QUIVELAN_VIDEO=" + QuotedIfNeeded(name) + ": the adapter is vga, ega, cga or mda";
    return false;
  }
  return true;
}

ScreenEnvironment::ScreenEnvironment(pc::Machine& machine, const Environment& env, bool headless) : m_(machine) {
  if (const char* dump = env("QUIVELAN_SCREEN_DUMP")) dump_file_ = dump;
  const char* file = env("QUIVELAN_SCRIPT");
  if (!file || !*file) {
    // Nobody can press a key in a run without a terminal or a script: rather than wait
    // for ever, such a run ends as an empty script would.
    if (headless) {
      script_ = std::make_unique<devices::InputScript>(machine, "", "headless run");
      script_->EndRunWhenDone(pc::Seconds(5));
    }
    return;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error_ = "QUIVELAN_SCRIPT=" + QuotedIfNeeded(file) + ": cannot read the file";
    return;
  }
  std::stringstream text;
  text << in.rdbuf();
  script_ = std::make_unique<devices::InputScript>(machine, text.str(), QuotedIfNeeded(file));
  if (headless) script_->EndRunWhenDone(pc::Seconds(5));
}

bool ScreenEnvironment::AtExit() {
  if (dump_file_.empty()) return true;
  const char* file = dump_file_.c_str();
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << pc::ScreenDump(m_);
  out.close();
  if (!out) {
    std::fprintf(stderr, "quivelan: QUIVELAN_SCREEN_DUMP=%s: cannot write the file\n", QuotedIfNeeded(file).c_str());
    return false;
  }
  return true;
}

}  // namespace host
