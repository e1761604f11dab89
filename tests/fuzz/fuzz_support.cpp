// The fuzz targets' shared pieces.
#include "fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace trelloquin::fuzz {

namespace {

std::filesystem::path make_scratch_dir() {
  std::error_code error;
  std::filesystem::path base = std::filesystem::is_directory("/dev/shm", error)
                                   ? std::filesystem::path("/dev/shm")
                                   : std::filesystem::temp_directory_path();
  std::filesystem::path dir = base / ("trelloquin-fuzz-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(scratch_dir(), ignored);
  });
  return dir;
}

}  // namespace

void broken(const std::string& what) { throw PropertyBroken(what); }

const std::filesystem::path& scratch_dir() {
  static const std::filesystem::path dir = make_scratch_dir();
  return dir;
}

void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) broken("cannot write the scratch file " + path.string());
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  if (std::fclose(file) != 0 || !written) broken("cannot write the scratch file " + path.string());
}

bool one_printable_line(std::string_view text) {
  for (char ch : text) {
    auto byte = static_cast<unsigned char>(ch);
    if (byte < 0x20 || byte == 0x7F) return false;
  }
  return true;
}

std::vector<Target>& targets() {
  static std::vector<Target> all;
  return all;
}

bool add_target(const char* name, Check check) {
  targets().push_back({name, check});
  return true;
}

int run_fuzz_input(Check check, const std::uint8_t* data, std::size_t size) {
  try {
    check(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const PropertyBroken& error) {
    std::fprintf(stderr, "\n==== property broken: %s\n", error.what());
    std::abort();
  }
  return 0;
}

}  // namespace trelloquin::fuzz
