// Each fuzz target's check on every file of its corpus, tests/fuzz/corpus/NAME: the seeds,
// real files and broken ones, and the inputs of past findings, which stay there.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "fuzz_support.h"
#include "support.h"

namespace trelloquin {
namespace fuzz {
void PrintTo(const Target& target, std::ostream* out) { *out << target.name; }
}  // namespace fuzz

namespace {

using fuzz::Target;

class FuzzCorpus : public ::testing::TestWithParam<Target> {};

std::vector<std::filesystem::path> corpus_files(const char* target) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(testing::source_dir() / "tests" / "fuzz" / "corpus" / target)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

TEST_P(FuzzCorpus, EveryInputKeepsTheTargetsProperties) {
  const Target& target = GetParam();
  std::vector<std::filesystem::path> files = corpus_files(target.name);
  EXPECT_FALSE(files.empty()) << "no corpus for " << target.name;
  for (const std::filesystem::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    std::string input((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    try {
      target.check(input);
    } catch (const fuzz::PropertyBroken& error) {
      ADD_FAILURE() << file.filename().string() << ": " << error.what();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzCorpus, ::testing::ValuesIn(fuzz::targets()),
                         [](const ::testing::TestParamInfo<Target>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace trelloquin
