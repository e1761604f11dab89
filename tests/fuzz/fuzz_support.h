// What the fuzz targets share: a scratch folder in memory, the way a check says a property
// broke, and the entry point. Each target is a check of one input; built as a fuzzer it is
// libFuzzer's entry, built into the tests it is run on its corpus by tests/fuzz_corpus_test.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace trelloquin::fuzz {

// A property that should hold for every input does not hold for this one.
struct PropertyBroken : std::runtime_error {
  using std::runtime_error::runtime_error;
};

[[noreturn]] void broken(const std::string& what);
inline void expect(bool holds, const char* what) {
  if (!holds) broken(what);
}

// This process's scratch folder, in memory where the system offers /dev/shm; removed at exit.
const std::filesystem::path& scratch_dir();
void write_file(const std::filesystem::path& path, std::string_view bytes);
// One line of printable text: no control byte (line ends included) and no DEL.
bool one_printable_line(std::string_view text);

using Check = void (*)(std::string_view input);
struct Target {
  const char* name;  // also the folder of its corpus, tests/fuzz/corpus/NAME
  Check check;
};
std::vector<Target>& targets();  // those compiled into this program
bool add_target(const char* name, Check check);
// libFuzzer's call: a broken property is reported and ends the process as a crash would.
int run_fuzz_input(Check check, const std::uint8_t* data, std::size_t size);

}  // namespace trelloquin::fuzz

#ifdef TRELLOQUIN_FUZZER
#define TRELLOQUIN_FUZZ_TARGET(name, check)                                             \
  extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) { \
    return ::trelloquin::fuzz::run_fuzz_input(check, data, size);                     \
  }
#else
#define TRELLOQUIN_FUZZ_TARGET(name, check) \
  [[maybe_unused]] static const bool registered_##name = ::trelloquin::fuzz::add_target(#name, check);
#endif
