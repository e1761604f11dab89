// What whole files are on every system: written through the file writer; the reader's own
// part in whole_file_posix.cpp and whole_file_win32.cpp.
#include "frontend/whole_file.h"

#include "frontend/file_writer.h"

namespace trelloquin {

bool write_whole_file(const std::filesystem::path& path, std::string_view text, std::string* error) {
  return write_file_replacing(path, text, error);
}

std::string size_words(std::size_t bytes) {
  return bytes >= (1u << 20) ? std::to_string(bytes >> 20) + " MiB" : std::to_string(bytes >> 10) + " KiB";
}

}  // namespace trelloquin
