// Whole files on Windows: written through a temporary file of a new name (CREATE_NEW),
// flushed, then moved over the old one; read through the standard library (Windows has no
// FIFO among a folder's files to block on). Wide names throughout.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <system_error>

#include "frontend/whole_file.h"

namespace trelloquin {

namespace {

std::string windows_error(DWORD code) { return std::system_category().message(static_cast<int>(code)); }

}  // namespace

bool write_whole_file(const std::filesystem::path& path, std::string_view text, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error != nullptr) *error = why;
    return false;
  };
  std::filesystem::path folder = path.parent_path();
  std::error_code made;
  if (!folder.empty()) std::filesystem::create_directories(folder, made);
  if (made) return fail("cannot make the folder " + folder.string() + ": " + made.message());
  HANDLE file = INVALID_HANDLE_VALUE;
  std::filesystem::path temporary;
  DWORD failure = 0;
  for (unsigned attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
    wchar_t suffix[32];
    std::swprintf(suffix, 32, L".%08lx%02u", static_cast<unsigned long>(GetCurrentProcessId()), attempt);
    temporary = folder / (L"." + path.filename().wstring() + suffix);
    file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    failure = file == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    if (failure != 0 && failure != ERROR_FILE_EXISTS) break;
  }
  if (file == INVALID_HANDLE_VALUE) return fail("cannot write in " + folder.string() + ": " + windows_error(failure));
  for (std::size_t written = 0; written < text.size() && failure == 0;) {
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size() - written, 1u << 30));
    DWORD put = 0;
    if (!WriteFile(file, text.data() + written, chunk, &put, nullptr) || put == 0) failure = GetLastError();
    written += put;
  }
  // on disk before the move, so that a crash cannot leave an empty file in its place
  if (failure == 0 && !FlushFileBuffers(file)) failure = GetLastError();
  CloseHandle(file);
  if (failure == 0 &&
      !MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    failure = GetLastError();
  }
  if (failure != 0) {
    DeleteFileW(temporary.c_str());
    return fail("cannot write " + path.string() + ": " + windows_error(failure));
  }
  return true;
}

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
    if (text->size() > max_bytes) return fail("it is larger than " + std::to_string(max_bytes >> 20) + " MiB");
  }
  if (in.bad()) return fail("cannot read it: " + std::make_error_code(std::errc::io_error).message());
  return true;
}

}  // namespace trelloquin
