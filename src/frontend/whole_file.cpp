// write_whole_file through the file writer.
#include "frontend/whole_file.h"

#include "frontend/file_writer.h"

namespace trelloquin {

bool write_whole_file(const std::filesystem::path& path, std::string_view text, std::string* error) {
  return write_file_replacing(path, text, error);
}

}  // namespace trelloquin
