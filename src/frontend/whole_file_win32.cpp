// read_whole_file on Windows, through the standard library: Windows has no FIFO among a
// folder's files to block on (what every system shares is in whole_file.cpp).
#include <fstream>
#include <system_error>

#include "frontend/whole_file.h"

namespace trelloquin {

bool read_whole_file(const std::filesystem::path& path, std::size_t max_bytes, std::string* text, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error != nullptr) *error = why;
    return false;
  };
  text->clear();
  std::error_code looked;
  std::filesystem::file_status status = std::filesystem::status(path, looked);
  if (looked) return fail("cannot read it: " + std::make_error_code(std::errc::no_such_file_or_directory).message());
  if (std::filesystem::is_directory(status)) return fail("it is a folder, not a file");
  if (!std::filesystem::is_regular_file(status)) return fail("it is not a regular file");
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail("cannot read it: " + std::make_error_code(std::errc::permission_denied).message());
  char buffer[1 << 16];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text->append(buffer, static_cast<std::size_t>(in.gcount()));
    if (text->size() > max_bytes) return fail("it is larger than " + size_words(max_bytes));
  }
  if (in.bad()) return fail("cannot read it: " + std::make_error_code(std::errc::io_error).message());
  return true;
}

}  // namespace trelloquin
