// Runs a fuzz target without libFuzzer: over the files named on the command line, and
// over `--runs N` inputs made by mutating a few seeds with a fixed pseudo-random
// sequence (`--seed S`), so that a build with any compiler can smoke-test its targets
// the same way every time. With clang, QUIVELAN_LIBFUZZER=ON builds the targets for
// libFuzzer itself instead.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
// Each target names a few inputs worth starting from.
extern const char* const kFuzzSeeds[];

int main(int argc, char** argv) {
  long runs = 0;
  unsigned seed = 1;
  std::vector<std::string> files;
  for (int i = 1; i < argc; i++) {
    if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) {
      runs = std::atol(argv[++i]);
    } else if (!std::strcmp(argv[i], "--seed") && i + 1 < argc) {
      seed = static_cast<unsigned>(std::atol(argv[++i]));
    } else {
      files.push_back(argv[i]);
    }
  }
  for (const std::string& f : files) {
    std::ifstream in(f, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(data.data()), data.size());
  }
  std::vector<std::string> seeds;
  for (int i = 0; kFuzzSeeds[i]; i++) seeds.emplace_back(kFuzzSeeds[i]);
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
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.data()), input.size());
  }
  std::printf("%zu files, %ld generated inputs: no fault\n", files.size(), runs);
  return 0;
}
