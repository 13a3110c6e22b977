// The house rules on includes, read off the sources: each folder includes only what
// its layer may use (the table the build makes its include roots from), no path climbs
// out of its root, and nothing below the host reaches the operating system.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "layers/folder_ranks.h"

namespace {

namespace fs = std::filesystem;

struct SourceFile {
  std::string path;  // relative to src/, e.g. "screen/window.cpp"
  std::string text;
};

// Folder of src/ -> what it may include besides itself: folders ("elm") or headers.
using Table = std::map<std::string, std::vector<std::string>>;

Table ParseTable(const std::string& text) {
  Table table;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string dir, entry;
    if (!(words >> dir)) continue;
    std::vector<std::string>& sees = table[dir];
    while (words >> entry) sees.push_back(entry);
  }
  return table;
}

struct Include {
  std::string name;
  bool angle;
};

std::vector<Include> IncludesOf(const std::string& text) {
  std::vector<Include> found;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    size_t p = line.find_first_not_of(" \t");
    if (p == std::string::npos || line.compare(p, 1, "#") != 0) continue;
    p = line.find_first_not_of(" \t", p + 1);
    if (p == std::string::npos || line.compare(p, 7, "include") != 0) continue;
    size_t open = line.find_first_of("\"<", p + 7);
    if (open == std::string::npos) continue;
    size_t close = line.find(line[open] == '"' ? '"' : '>', open + 1);
    if (close == std::string::npos) continue;
    found.push_back({line.substr(open + 1, close - open - 1), line[open] == '<'});
  }
  return found;
}

std::string TopFolder(const std::string& path) { return path.substr(0, path.find('/')); }

bool Sees(const std::vector<std::string>& sees, const std::string& header) {
  for (const std::string& entry : sees) {
    if (header == entry) return true;
    if (entry.find('.') == std::string::npos && header.rfind(entry + "/", 0) == 0) return true;
  }
  return false;
}

// The program's own folders: those that see the PC only through its API.
bool IsProgram(const Table& table, const std::string& dir) {
  if (dir == "base") return true;
  auto it = table.find(dir);
  return it != table.end() && Sees(it->second, "pc/api.h") && !Sees(it->second, "pc/machine.h");
}

// history/ keeps the saved reports in a file through the system's SQLite.
bool IsHostSide(const std::string& dir) { return dir == "host" || dir == "main" || dir == "history"; }

// The standard headers the program may use: nothing that does input or output, keeps
// time or reaches the system; it would build for the PC it was written for.
const std::set<std::string> kProgramLibrary = {"cstdint",   "cstddef", "cstring", "climits",    "array",
                                               "algorithm", "utility", "string",  "string_view"};
// A third-party parser that needs no operating system, for the scenario files.
const std::set<std::string> kPortableLibraries = {"toml++/toml.h"};

std::vector<std::string> Violations(const Table& table, const std::vector<SourceFile>& files) {
  std::vector<std::string> found;
  for (const SourceFile& file : files) {
    const std::string dir = TopFolder(file.path);
    auto row = table.find(dir);
    if (row == table.end()) {
      found.push_back(file.path + ": in no layer");
      continue;
    }
    for (const Include& inc : IncludesOf(file.text)) {
      const std::string shown = file.path + ": " + (inc.angle ? "<" + inc.name + ">" : "\"" + inc.name + "\"");
      if (inc.name.find("..") != std::string::npos) {
        found.push_back(shown + " climbs out of its root");
      } else if (!inc.angle) {
        if (inc.name.find('/') == std::string::npos) {
          found.push_back(shown + " names no folder");
        } else if (TopFolder(inc.name) != dir && !Sees(row->second, inc.name)) {
          found.push_back(shown + " is not for " + dir + "/");
        }
      } else if (IsProgram(table, dir)) {
        if (!kProgramLibrary.contains(inc.name)) found.push_back(shown + " is more than the program may use");
      } else if (!IsHostSide(dir)) {
        bool system = inc.name.find('.') != std::string::npos || inc.name.find('/') != std::string::npos;
        if (system && !kPortableLibraries.contains(inc.name)) found.push_back(shown + " is the host's");
      }
    }
  }
  return found;
}

// Inside a folder the files run one way too (folder_ranks.h).
using include_rules::FolderRanks;

// The file's rank in `folder`, -1 when it is not in the folder or not ranked.
int RankOf(const FolderRanks& folder, const std::string& path) {
  const std::string prefix = folder.folder + "/";
  if (path.rfind(prefix, 0) != 0) return -1;
  const std::string inner = path.substr(prefix.size());
  const std::string stem = inner.substr(0, inner.rfind('.'));
  for (size_t i = 0; i < folder.ranks.size(); i++) {
    for (const std::string& entry : folder.ranks[i]) {
      if (entry.ends_with('/') ? inner.rfind(entry, 0) == 0 : stem == entry) return static_cast<int>(i);
    }
  }
  return -1;
}

std::vector<std::string> RankViolations(const std::vector<FolderRanks>& ranks, const std::vector<SourceFile>& files) {
  std::vector<std::string> found;
  for (const SourceFile& file : files) {
    for (const FolderRanks& folder : ranks) {
      const int own = RankOf(folder, file.path);
      if (own < 0) continue;
      for (const Include& inc : IncludesOf(file.text)) {
        if (inc.angle || RankOf(folder, inc.name) <= own) continue;
        const std::string rule =
            folder.rule.empty() ? "the order of src/" + TopFolder(folder.folder) + "/README.md" : folder.rule;
        found.push_back(file.path + ": \"" + inc.name + "\" runs back up inside " + folder.folder + "/ (" + rule + ")");
      }
    }
  }
  return found;
}

std::string Join(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  return all;
}

const Table kSmallTable = ParseTable(
    "base\n"
    "pc base/str255.h\n"
    "serial base pc/api.h\n"
    "screen base pc/api.h input\n"
    "devices base/str255.h pc\n"
    "host base/str255.h pc devices app/app.h\n");

struct BreachCase {
  const char* path;
  const char* text;
  const char* verdict;  // the end of the one line expected, or "" for none
};

void ExpectVerdict(const BreachCase& c, const std::vector<std::string>& found) {
  if (std::string(c.verdict).empty()) {
    EXPECT_TRUE(found.empty()) << c.path << ": " << c.text << Join(found);
  } else {
    ASSERT_EQ(found.size(), 1u) << c.path << ": " << c.text << Join(found);
    EXPECT_TRUE(found[0].ends_with(c.verdict)) << found[0];
  }
}

TEST(IncludeRules, EachBreachIsFound) {
  const BreachCase cases[] = {
      {"screen/list.cpp", "#include \"screen/window.h\"\n#include \"input/events.h\"\n", ""},
      {"screen/list.cpp", "#include \"elm/link.h\"\n", "is not for screen/"},
      {"screen/list.cpp", "  #  include \"ops/ui.h\" // spaced\n", "is not for screen/"},
      {"serial/serial.h", "#include \"pc/machine.h\"\n", "is not for serial/"},
      {"serial/serial.h", "#include \"pc/api.h\"\n#include <cstdint>\n", ""},
      {"base/str255.h", "#include \"pc/api.h\"\n", "is not for base/"},
      {"host/lcd_panel.cpp", "#include \"lcd/lcd.h\"\n", "is not for host/"},
      {"host/run.cpp", "#include \"app/app.h\"\n#include <unistd.h>\n", ""},
      {"screen/list.cpp", "#include \"../elm/link.h\"\n", "climbs out of its root"},
      {"screen/list.cpp", "#include \"window.h\"\n", "names no folder"},
      {"serial/serial.cpp", "#include <cstdio>\n", "is more than the program may use"},
      {"base/str255.cpp", "#include <iostream>\n", "is more than the program may use"},
      {"pc/machine.cpp", "#include <vector>\n#include <map>\n", ""},
      {"pc/machine.cpp", "#include <unistd.h>\n", "is the host's"},
      {"devices/lcd.cpp", "#include <sys/time.h>\n", "is the host's"},
      {"devices/scenario.cpp", "#include <toml++/toml.h>\n", ""},
      {"tools/x.cpp", "", "in no layer"},
  };
  for (const BreachCase& c : cases) ExpectVerdict(c, Violations(kSmallTable, {{c.path, c.text}}));
}

TEST(IncludeRules, EachBreachInsideAFolderIsFound) {
  const std::vector<FolderRanks> ranks = {
      {"pc", {{"video", "uart_8250", "memory"}, {"machine"}, {"api"}}, "chips below the machine"},
      {"host", {{"text_file"}, {"lines/"}, {"run"}}, "lines below the run"},
      {"host/lines", {{"stream_line"}, {"tcp_line"}}},
  };
  const BreachCase cases[] = {
      {"pc/video.cpp", "#include \"pc/video.h\"\n#include \"pc/memory.h\"\n", ""},
      {"pc/video.cpp", "#include \"pc/machine.h\"\n",
       "pc/video.cpp: \"pc/machine.h\" runs back up inside pc/ (chips below the machine)"},
      {"pc/uart_8250.h", "#include \"pc/api.h\"\n", "runs back up inside pc/ (chips below the machine)"},
      {"pc/machine.h", "#include \"pc/api.h\"\n", "runs back up inside pc/ (chips below the machine)"},
      {"pc/machine.cpp", "#include \"pc/machine.h\"\n#include \"pc/uart_8250.h\"\n", ""},
      {"pc/api.cpp", "#include \"pc/api.h\"\n#include \"pc/machine.h\"\n", ""},
      {"host/lines/tcp_line.cpp", "#include \"host/lines/stream_line.h\"\n", ""},
      {"host/lines/trace_recorder.h", "#include \"host/run.h\"\n", "runs back up inside host/ (lines below the run)"},
      {"host/run.cpp", "#include \"host/lines/tty_line.h\"\n", ""},
      {"host/text_file.cpp", "#include \"host/lines/tty_line.h\"\n", "runs back up inside host/ (lines below the run)"},
      {"devices/elm_device.cpp", "#include \"pc/machine.h\"\n", ""},
      // A subfolder's own order, and its README's said where no rule is.
      {"host/lines/stream_line.h", "#include \"host/lines/tcp_line.h\"\n",
       "host/lines/stream_line.h: \"host/lines/tcp_line.h\" runs back up inside host/lines/ (the order of "
       "src/host/README.md)"},
      // A file not ranked yet stands beside the order, both ways.
      {"pc/new_chip.cpp", "#include \"pc/api.h\"\n", ""},
      {"pc/video.cpp", "#include \"pc/new_chip.h\"\n", ""},
  };
  for (const BreachCase& c : cases) ExpectVerdict(c, RankViolations(ranks, {{c.path, c.text}}));
}

TEST(IncludeRules, TheSourcesKeepThem) {
  std::ifstream table_file(QUIVELAN_LAYER_TABLE);
  ASSERT_TRUE(table_file) << QUIVELAN_LAYER_TABLE;
  std::stringstream table_text;
  table_text << table_file.rdbuf();
  const Table table = ParseTable(table_text.str());

  const fs::path src = fs::path(QUIVELAN_SOURCE_DIR) / "src";
  std::vector<SourceFile> files;
  std::map<std::string, int> per_folder;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(src)) {
    const std::string ext = entry.path().extension().string();
    if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
    std::ifstream in(entry.path());
    std::stringstream text;
    text << in.rdbuf();
    files.push_back({fs::relative(entry.path(), src).generic_string(), text.str()});
    per_folder[TopFolder(files.back().path)]++;
  }
  // Every layer of the table is there to be read, so the check cannot pass on nothing.
  for (const auto& [dir, sees] : table) EXPECT_GT(per_folder[dir], 0) << dir;
  EXPECT_TRUE(IsProgram(table, "ops") && !IsProgram(table, "devices") && !IsProgram(table, "pc"));

  std::vector<std::string> found = Violations(table, files);
  EXPECT_TRUE(found.empty()) << Join(found);
  std::vector<std::string> inside = RankViolations(include_rules::kFolderRanks, files);
  EXPECT_TRUE(inside.empty()) << Join(inside);
  // Each entry names a file or folder there is, so that a rank moved or renamed is noticed.
  for (const FolderRanks& folder : include_rules::kFolderRanks) {
    for (const std::vector<std::string>& rank : folder.ranks) {
      for (const std::string& entry : rank) {
        // "elm/link." for a file, "host/lines/" for a folder.
        const std::string path = folder.folder + "/" + entry + (entry.ends_with('/') ? "" : ".");
        bool there = false;
        for (const SourceFile& file : files) there = there || file.path.rfind(path, 0) == 0;
        EXPECT_TRUE(there) << "folder_ranks.h ranks " << path << ", which is not in src/";
      }
    }
  }
}

}  // namespace
