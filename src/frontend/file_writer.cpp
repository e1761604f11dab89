// What the file writer does the same on every system: dated names, whole files written at
// once, the game's temporary names. The writer itself: file_writer_posix.cpp, file_writer_win32.cpp.
#include "frontend/file_writer.h"

#include <regex>

#include "frontend/path_text.h"

namespace trelloquin {

std::string dated_name(std::string_view base, int number, std::string_view extension) {
  std::string name(base);
  if (number > 1) name.append("-").append(std::to_string(number));
  return name.append(extension);
}

bool write_file_replacing(const std::filesystem::path& path, std::string_view bytes, std::string* error) {
  FileWriter file(path.parent_path());
  if (file.write(bytes) && file.keep(path_text(path.filename()), FileWriter::Existing::kReplace)) return true;
  if (error != nullptr) *error = file.error();
  return false;
}

bool write_dated_file(const std::filesystem::path& folder, std::string_view base, std::string_view extension,
                      std::string_view bytes, std::filesystem::path* written, std::string* error) {
  FileWriter file(folder);
  if (file.write(bytes) && file.keep_dated(base, extension)) {
    if (written != nullptr) *written = file.path();
    return true;
  }
  if (error != nullptr) *error = file.error();
  return false;
}

bool is_temporary_name(std::string_view name) {
  // this version's; and those of older ones: mkstemp's beside the settings and the replays,
  // and the screenshot's dated one
  static const std::regex kNames(
      R"(\.trelloquin-[A-Za-z0-9]{10}\.part)"
      R"(|\.(settings\.ini|last\.replay|trelloquin-[0-9]{8}-[0-9]{6}(-[0-9]+)?\.replay)\.[A-Za-z0-9]{6})"
      R"(|\.trelloquin-[0-9]{8}-[0-9]{6}(-[0-9]+)?\.png\.part)");
  return std::regex_match(name.begin(), name.end(), kNames);
}

}  // namespace trelloquin
