// `make run` is a newcomer's first command: whatever program the README shows next
// (./build/quivelan-report, say) must be built by then, and nothing a user does not run.
#include <gtest/gtest.h>
#include <stdio.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

std::string Output(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) out.append(buf, n);
    ::pclose(pipe);
  }
  return out;
}

// The programs the README runs out of the build tree.
std::set<std::string> ProgramsTheReadmeRuns() {
  std::ifstream in(fs::path(QUIVELAN_SOURCE_DIR) / "README.md");
  std::stringstream text;
  text << in.rdbuf();
  const std::string readme = text.str();
  std::set<std::string> programs;
  const std::regex run("build/(quivelan[a-z-]*)");
  for (std::sregex_iterator it(readme.begin(), readme.end(), run), end; it != end; ++it) programs.insert((*it)[1]);
  return programs;
}

TEST(MakeRun, BuildsEveryProgramTheReadmeRunsAndNoTest) {
  // What `make run` asks the build for, without doing it.
  const std::string plan = Output("make -n -C '" QUIVELAN_SOURCE_DIR "' run 2>&1");
  std::smatch target;
  ASSERT_TRUE(std::regex_search(plan, target, std::regex("cmake --build .*--target ([A-Za-z0-9_-]+)"))) << plan;
  const fs::path build = fs::path(QUIVELAN_BINARY).parent_path();
  const std::string query = Output("ninja -C '" + build.string() + "' -t query " + target[1].str() + " 2>&1");
  // The target's inputs, one an indented line after "input:".
  std::set<std::string> built;
  std::istringstream lines(query.substr(query.find("input:") == std::string::npos ? 0 : query.find("input:")));
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line) && line.starts_with("    ")) built.insert(line.substr(4));
  ASSERT_FALSE(built.empty()) << query;

  const std::set<std::string> shown = ProgramsTheReadmeRuns();
  EXPECT_TRUE(shown.count("quivelan-report") && shown.count("quivelan-elmsim")) << "the README's programs";
  EXPECT_TRUE(built.count("quivelan"));
  for (const std::string& program : shown) EXPECT_TRUE(built.count(program)) << "make run leaves out " << program;
  for (const std::string& name : built) {
    EXPECT_TRUE(name.starts_with("quivelan") && name.find("test") == std::string::npos)
        << "make run builds " << name << ", which is no program of the family";
  }
}

}  // namespace
