// The fuzz targets' shared pieces.
#include "fuzz_support.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace trelloquin::fuzz {

namespace {

// The creating process's decimal pid follows this prefix in each folder name.
constexpr char kScratchPrefix[] = "trelloquin-fuzz-";

// Scratch folders of fuzzers that are gone (a crash skips the clean-up at exit).
void remove_stale_scratch_dirs(const std::filesystem::path& base) {
  // With the error_code overload, a missing or unreadable base gives an empty loop instead of an
  // exception.
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(base, error)) {
    std::string name = entry.path().filename().string();
    if (name.rfind(kScratchPrefix, 0) != 0) continue;
    // sizeof counts the terminating NUL, hence the minus one: the 16 characters of the prefix give
    // sizeof 17, so the pid starts at index 16.
    std::string pid = name.substr(sizeof kScratchPrefix - 1);
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    // Signal 0 sends nothing and only asks whether the process exists; only ESRCH removes the
    // folder, while EPERM means the process lives under another user.
    if (::kill(static_cast<pid_t>(std::stol(pid)), 0) != 0 && errno == ESRCH) {
      std::filesystem::remove_all(entry.path(), error);
    }
  }
}

// Made once and never destroyed, so that the clean-up at exit can still name it.
const std::filesystem::path* make_scratch_dir() {
  std::error_code error;
  // /dev/shm keeps scratch files in memory when the system has it; otherwise the system's temp
  // folder is used.
  std::filesystem::path base = std::filesystem::is_directory("/dev/shm", error)
                                   ? std::filesystem::path("/dev/shm")
                                   : std::filesystem::temp_directory_path();
  remove_stale_scratch_dirs(base);
  auto* dir = new std::filesystem::path(base / (kScratchPrefix + std::to_string(::getpid())));
  std::filesystem::create_directories(*dir);
  return dir;
}

}  // namespace

void broken(const std::string& what) { throw PropertyBroken(what); }

const std::filesystem::path& scratch_dir() {
  // The handler registered during this one-time initialisation calls scratch_dir() again only at
  // exit, when the static already holds the path.
  static const std::filesystem::path* dir = [] {
    const std::filesystem::path* made = make_scratch_dir();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(scratch_dir(), ignored);
    });
    return made;
  }();
  return *dir;
}

void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) broken("cannot write the scratch file " + path.string());
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose is checked as well, since buffered bytes may fail to write only when flushed.
  if (std::fclose(file) != 0 || !written) broken("cannot write the scratch file " + path.string());
}

bool one_printable_line(std::string_view text) {
  for (char ch : text) {
    auto byte = static_cast<unsigned char>(ch);
    // Bytes from 0x80 up pass, so UTF-8 text counts as printable; empty text returns true.
    if (byte < 0x20 || byte == 0x7F) return false;
  }
  return true;
}

std::vector<Target>& targets() {
  // A function-local static is built on first use, so targets registered from other files' static
  // initialisers find it ready.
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
    // abort ends the process with SIGABRT, which libFuzzer reports as a crash and keeps the input.
    std::abort();
  }
  return 0;
}

}  // namespace trelloquin::fuzz
