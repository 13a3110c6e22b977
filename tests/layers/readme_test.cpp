// The folders with more than a handful of files say in a README what each is for; a
// file the README does not name is one a newcomer cannot place.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>

namespace {

namespace fs = std::filesystem;

// Each file of the folder by its path without the extension ("lines/tty_line").
std::set<std::string> FilesOf(const fs::path& folder) {
  std::set<std::string> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
    std::string path = fs::relative(entry.path(), folder).generic_string();
    files.insert(path.substr(0, path.rfind('.')));
  }
  return files;
}

// A file is named as `stem.h`, `stem.cpp` or `stem.*`.
bool Names(const std::string& readme, const std::string& stem) {
  return readme.find("`" + stem + ".") != std::string::npos;
}

TEST(FolderReadmes, NameEveryFileOfTheirFolder) {
  // The folders and how many files each has at least, so that a folder moved away is noticed.
  const std::pair<const char*, size_t> folders[] = {{"host", 9}, {"devices", 9}, {"pc", 9}, {"obd", 9}};
  for (const auto& [name, least] : folders) {
    const fs::path folder = fs::path(QUIVELAN_SOURCE_DIR) / "src" / name;
    std::ifstream in(folder / "README.md");
    ASSERT_TRUE(in) << name << "/README.md";
    std::stringstream text;
    text << in.rdbuf();
    const std::set<std::string> files = FilesOf(folder);
    EXPECT_GE(files.size(), least) << name;
    for (const std::string& stem : files)
      EXPECT_TRUE(Names(text.str(), stem)) << name << "/README.md names no " << stem;
  }
}

TEST(FolderReadmes, AFileIsNamedByItsOwnStem) {
  EXPECT_TRUE(Names("| `lines/tty_line.*` | a COM line |", "lines/tty_line"));
  EXPECT_TRUE(Names("| `bios_data.h`, `uart_registers.h` |", "uart_registers"));
  EXPECT_FALSE(Names("| `lines/tty_line.*` |", "tty_line"));
  EXPECT_FALSE(Names("the run, `run`, puts them together", "run"));
}

}  // namespace
