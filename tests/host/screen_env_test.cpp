#include "host/screen_env.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "pc/api.h"
#include "pc/screen_dump.h"
#include "support/machine_fixture.h"

namespace {

// Sets an environment variable for one scope.
class Env {
 public:
  Env(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~Env() {
    if (had_) {
      setenv(name_, old_.c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

TEST(ScreenEnvironment, VideoAdapterByName) {
  struct Case {
    const char* value;
    bool ok;
    pc::Adapter adapter;
  } cases[] = {
      {nullptr, true, pc::Adapter::kVga}, {"vga", true, pc::Adapter::kVga}, {"ega", true, pc::Adapter::kEga},
      {"cga", true, pc::Adapter::kCga},   {"mda", true, pc::Adapter::kMda}, {"hercules", false, pc::Adapter::kVga},
      {"MDA", true, pc::Adapter::kMda},
  };
  for (const Case& c : cases) {
    Env env("QUIVELAN_VIDEO", c.value);
    pc::MachineConfig config;
    config.adapter = pc::Adapter::kCga;
    std::string error;
    EXPECT_EQ(host::VideoFromEnvironment(config, &error), c.ok) << (c.value ? c.value : "unset");
    if (c.ok) {
      EXPECT_EQ(config.adapter, c.adapter) << c.value;
    } else {
      EXPECT_NE(error.find("vga, ega, cga or mda"), std::string::npos) << error;
    }
  }
}

class ScreenEnvironmentTest : public testing_support::MachineTest {
 protected:
  std::string dir_ = [] {
    char name[] = "/tmp/quivelan-screen-env-XXXXXX";
    return std::string(mkdtemp(name));
  }();
  ~ScreenEnvironmentTest() override { std::filesystem::remove_all(dir_); }
};

TEST_F(ScreenEnvironmentTest, ScriptInAndScreenOut) {
  const std::string script = dir_ + "/keys.txt", dump = dir_ + "/screen.txt";
  std::ofstream(script) << "key Esc\n";
  Env s("QUIVELAN_SCRIPT", script.c_str());
  Env d("QUIVELAN_SCREEN_DUMP", dump.c_str());
  host::ScreenEnvironment env(machine_, true);
  ASSERT_TRUE(env.ok()) << env.error();
  pc::Window(1, 1, 80, 25);
  pc::WriteText("at the end");
  EXPECT_EQ(pc::ReadKey(), 27) << "the script typed it";
  EXPECT_TRUE(env.AtExit());
  std::stringstream written;
  written << std::ifstream(dump).rdbuf();
  EXPECT_EQ(written.str(), pc::ScreenDump(machine_));
}

TEST_F(ScreenEnvironmentTest, MissingFiles) {
  Env s("QUIVELAN_SCRIPT", (dir_ + "/none.txt").c_str());
  Env d("QUIVELAN_SCREEN_DUMP", (dir_ + "/no/such/dir").c_str());
  host::ScreenEnvironment env(machine_, true);
  EXPECT_FALSE(env.ok());
  EXPECT_NE(env.error().find("none.txt"), std::string::npos);
  EXPECT_FALSE(env.AtExit());
}

}  // namespace
