/*
 * Checks the bounded file reader and the output file opener against real files in a temporary
 * directory. The fixture makes that directory for each test and removes it afterwards. One test
 * grows a scenario file past the size limit and reads it both directly and through the scenario
 * loader; the other tries regular files, a device, links and a FIFO as output paths.
 */
#include "host/text_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "devices/scenario.h"
#include "host/scenario_file.h"

namespace {

namespace fs = std::filesystem;

class TextFileTest : public ::testing::Test {
 protected:
  std::string dir_ = [] {
    // A writable array, because mkdtemp replaces the X's in place.
    char name[] = "/tmp/quivelan-text-file-XXXXXX";
    return std::string(::mkdtemp(name));
  }();
  ~TextFileTest() override { fs::remove_all(dir_); }
};

// The limit is the most a file may hold: exactly that much is whole, a byte more is not.
TEST_F(TextFileTest, AFileOfExactlyTheLimitIsWhole) {
  const std::string path = dir_ + "/car.toml";
  std::string text = "[car]\nignition = true\n";
  // The 2 is for the '#' and the final newline: after 22 bytes of settings, a comment line fills
  // the rest.
  text += "#" + std::string(devices::kMaxScenarioBytes - text.size() - 2, 'x') + "\n";
  ASSERT_EQ(text.size(), devices::kMaxScenarioBytes);
  std::ofstream(path) << text;
  std::string read, error;
  bool whole = false;
  ASSERT_TRUE(host::ReadTextFile(path, devices::kMaxScenarioBytes, &read, &whole, &error)) << error;
  EXPECT_TRUE(whole);
  EXPECT_EQ(read, text);
  devices::Scenario scenario;
  EXPECT_TRUE(host::LoadScenarioFile(path, &scenario, &error)) << error;

  // The temporary stream closes at the end of the statement, so the extra byte is in the file
  // before the next read.
  std::ofstream(path, std::ios::app) << "\n";
  ASSERT_TRUE(host::ReadTextFile(path, devices::kMaxScenarioBytes, &read, &whole, &error)) << error;
  // Too long is not a read error: the call succeeds with the text cut at the limit, and only
  // `whole` tells.
  EXPECT_FALSE(whole);
  EXPECT_EQ(read.size(), devices::kMaxScenarioBytes);
  EXPECT_FALSE(host::LoadScenarioFile(path, &scenario, &error));
  EXPECT_EQ(error, path + ": larger than 1048576 bytes, more than a scenario needs");
}

// What the program writes goes into a file of its own name, never through a link and
// never into a FIFO; a character device only where the caller takes one.
TEST_F(TextFileTest, OutputIsNeverOpenedThroughALinkOrIntoAFifo) {
  const std::string precious = dir_ + "/precious", link = dir_ + "/link", fifo = dir_ + "/fifo";
  std::ofstream(precious) << "kept\n";
  ASSERT_EQ(::symlink(precious.c_str(), link.c_str()), 0);
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string dangling = dir_ + "/dangling";
  // Opening this with O_CREAT and following the link would create the missing target.
  ASSERT_EQ(::symlink((dir_ + "/nowhere").c_str(), dangling.c_str()), 0);
  struct Case {
    std::string path;
    bool devices_too;
    std::string reason;  // "" when it opens
  } cases[] = {
      {dir_ + "/new", false, ""},
      {precious, true, ""},
      {"/dev/null", true, ""},
      {"/dev/null", false, "not a file"},
      {link, true, host::kLinkNotFollowed},
      {dangling, false, host::kLinkNotFollowed},
      {fifo, true, "not a file"},
      {fifo, false, "not a file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + (c.devices_too ? " (devices too)" : ""));
    std::string reason;
    int fd = host::OpenOutputFile(c.path, 0, 0600, c.devices_too, &reason);
    EXPECT_EQ(fd >= 0, c.reason.empty());
    EXPECT_EQ(reason, c.reason);
    if (fd >= 0) ::close(fd);
  }
  std::string kept;
  std::getline(std::ifstream(precious), kept);
  EXPECT_EQ(kept, "kept");
  EXPECT_FALSE(fs::exists(dir_ + "/nowhere")) << "the dangling link's target was made";
}

}  // namespace
