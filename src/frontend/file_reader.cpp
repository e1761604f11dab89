// read_outside_file: the file's kind and size first, then its bytes.
#include "frontend/file_reader.h"

#include <cerrno>
#include <fstream>
#include <system_error>

namespace trelloquin {

namespace {

// The text is left empty; only the problem and the reason are set.
FileText refused(FileText::Problem problem, std::string reason) {
  FileText read;
  read.problem = problem;
  read.reason = std::move(reason);
  return read;
}

}  // namespace

std::string size_in_words(std::size_t bytes) {
  // Whole mebibytes are written as MiB; anything else as KiB, rounded down. For example, 16777216
  // gives "16 MiB" and 1500 gives "1 KiB".
  if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  return std::to_string(bytes / 1024) + " KiB";
}

FileText read_outside_file(const std::filesystem::path& path, std::size_t max_bytes) {
  using Problem = FileText::Problem;
  std::error_code error;
  // status follows links, so a link to a folder is refused as a folder.
  std::filesystem::file_status status = std::filesystem::status(path, error);
  if (error == std::errc::no_such_file_or_directory)
    return refused(Problem::kMissing, "cannot read it: " + error.message());
  if (error) return refused(Problem::kUnreadable, "cannot read it: " + error.message());
  if (std::filesystem::is_directory(status)) return refused(Problem::kFolder, "it is a folder, not a file");
  if (!std::filesystem::is_regular_file(status)) return refused(Problem::kNotRegular, "it is not a regular file");
  std::uintmax_t size = std::filesystem::file_size(path, error);
  // When the size cannot be read, the file is not refused here; the check in the read loop still
  // bounds it.
  if (!error && size > max_bytes) return refused(Problem::kTooLarge, "it is larger than " + size_in_words(max_bytes));

  // errno is cleared first; if the open fails without setting it, EACCES is reported instead.
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    std::error_code why(errno != 0 ? errno : EACCES, std::generic_category());
    return refused(Problem::kUnreadable, "cannot read it: " + why.message());
  }
  FileText read;
  char chunk[1 << 16];
  // The loop carries on while a read fills the 64 KiB chunk, or while a short last read still gave
  // bytes.
  while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
    read.text.append(chunk, static_cast<std::size_t>(in.gcount()));
    // The bound is checked after each chunk, so memory holds at most one chunk more than
    // max_bytes.
    if (read.text.size() > max_bytes) {  // it grew while we read
      return refused(Problem::kTooLarge, "it is larger than " + size_in_words(max_bytes));
    }
  }
  if (in.bad())
    return refused(Problem::kUnreadable, "cannot read it: " + std::make_error_code(std::errc::io_error).message());
  return read;
}

}  // namespace trelloquin
