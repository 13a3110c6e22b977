// Runs a fuzz target without libFuzzer, the way libFuzzer is run: over the files and
// the files of the folders named on the command line (a target's corpus), and over
// `--runs N` inputs made by mutating those with a fixed pseudo-random sequence
// (`--seed S`), so that a build with any compiler can smoke-test its targets the same
// way every time. With clang, QUIVELAN_LIBFUZZER=ON builds the targets for libFuzzer
// itself instead.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void Run(const std::string& input) {
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
}

}  // namespace

int main(int argc, char** argv) {
  long runs = 0;
  unsigned seed = 1;
  std::vector<std::string> seeds;
  for (int i = 1; i < argc; i++) {
    if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) {
      runs = std::atol(argv[++i]);
    } else if (!std::strcmp(argv[i], "--seed") && i + 1 < argc) {
      seed = static_cast<unsigned>(std::atol(argv[++i]));
    } else if (std::filesystem::is_directory(argv[i])) {
      std::vector<std::filesystem::path> files;
      for (const auto& entry : std::filesystem::directory_iterator(argv[i])) {
        if (entry.is_regular_file()) files.push_back(entry.path());
      }
      std::sort(files.begin(), files.end());  // the same sequence on every machine
      for (const auto& f : files) seeds.push_back(ReadFile(f));
    } else {
      seeds.push_back(ReadFile(argv[i]));
    }
  }
  for (const std::string& input : seeds) Run(input);
  if (seeds.empty()) seeds.emplace_back();
  std::mt19937 rng(seed);
  for (long run = 0; run < runs; run++) {
    std::string input = seeds[rng() % seeds.size()];
    int edits = 1 + static_cast<int>(rng() % 8);
    for (int e = 0; e < edits; e++) {
      size_t at = input.empty() ? 0 : rng() % (input.size() + 1);
      switch (rng() % 4) {
        case 0: input.insert(at, 1, static_cast<char>(rng())); break;
        case 1:
          if (at < input.size()) input.erase(at, 1 + rng() % 4);
          break;
        case 2:
          if (at < input.size()) input[at] = static_cast<char>(rng());
          break;
        default: input.insert(at, seeds[rng() % seeds.size()].substr(0, rng() % 40)); break;
      }
    }
    Run(input);
  }
  std::printf("%zu seeds, %ld generated inputs: no fault\n", seeds.size(), runs);
  return 0;
}
