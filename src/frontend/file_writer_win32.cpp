// FileWriter on Windows (what every system shares is in file_writer.cpp): the temporary file
// made with CREATE_NEW (which never opens what is there, a link included), flushed, then
// moved to its name, over the old file (replacing) or only where there is none (claiming).
// Wide names throughout.
#include <windows.h>

#include <algorithm>
#include <random>
#include <system_error>

#include "frontend/file_writer.h"
#include "frontend/path_text.h"

namespace trelloquin {

namespace {

constexpr int kMostDatedNames = 999;  // trelloquin-...-999.png, then the folder is said to be full
constexpr int kTemporaryTries = 100;

// .trelloquin-XXXXXXXXXX.part, the X's letters and digits at random
constexpr std::wstring_view kTemporaryPrefix = L".trelloquin-", kTemporarySuffix = L".part";
constexpr int kTemporaryLetters = 10;

std::wstring random_letters(int count) {
  static constexpr wchar_t kLetters[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::uint64_t seed = 0;
  try {
    seed = (static_cast<std::uint64_t>(std::random_device{}()) << 32) ^ std::random_device{}();
  } catch (...) {  // no source of randomness: CREATE_NEW still keeps the name ours alone
  }
  seed ^= static_cast<std::uint64_t>(GetCurrentProcessId()) << 40 ^
          static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  std::mt19937_64 random(seed);
  std::wstring out;
  for (int i = 0; i < count; ++i) out += kLetters[random() % (sizeof kLetters / sizeof kLetters[0] - 1)];
  return out;
}

std::string folder_words(const std::filesystem::path& folder) { return folder.empty() ? "." : path_text(folder); }

}  // namespace

struct FileWriter::State {
  std::filesystem::path folder;
  HANDLE file = INVALID_HANDLE_VALUE;
  std::filesystem::path temporary;  // its path while it is not kept
  bool flushed = false;
  bool failed = false;
  bool name_taken = false;  // the last name asked for was another file's
  std::string error;
  std::filesystem::path kept;

  bool fail(const std::string& what, DWORD code) {
    failed = true;
    name_taken = code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS;
    error = what + ": " + std::system_category().message(static_cast<int>(code));
    return false;
  }
};

FileWriter::FileWriter(const std::filesystem::path& folder) : state_(std::make_unique<State>()) {
  State& s = *state_;
  s.folder = folder;
  std::error_code made;
  if (!folder.empty()) std::filesystem::create_directories(folder, made);
  if (made) {
    s.failed = true;
    s.error = "cannot make the folder " + path_text(folder) + ": " + made.message();
    return;
  }
  DWORD code = 0;
  for (int attempt = 0; attempt < kTemporaryTries; ++attempt) {
    std::wstring name(kTemporaryPrefix);
    name.append(random_letters(kTemporaryLetters)).append(kTemporarySuffix);
    std::filesystem::path path = folder.empty() ? std::filesystem::path(name) : folder / name;
    s.file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (s.file != INVALID_HANDLE_VALUE) {
      s.temporary = path;
      return;
    }
    code = GetLastError();
    if (code != ERROR_FILE_EXISTS) break;
  }
  s.fail("cannot write in " + folder_words(folder), code);
}

FileWriter::~FileWriter() {
  State& s = *state_;
  if (s.file != INVALID_HANDLE_VALUE) CloseHandle(s.file);
  if (!s.temporary.empty()) DeleteFileW(s.temporary.c_str());
}

bool FileWriter::ok() const { return !state_->failed; }
const std::string& FileWriter::error() const { return state_->error; }
const std::filesystem::path& FileWriter::path() const { return state_->kept; }

bool FileWriter::write(std::string_view bytes) {
  State& s = *state_;
  if (s.failed || s.file == INVALID_HANDLE_VALUE) return false;
  while (!bytes.empty()) {
    DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    DWORD put = 0;
    if (!WriteFile(s.file, bytes.data(), chunk, &put, nullptr) || put == 0) {
      return s.fail("cannot write in " + folder_words(s.folder), put == 0 ? ERROR_WRITE_FAULT : GetLastError());
    }
    bytes.remove_prefix(put);
  }
  return true;
}

bool FileWriter::seek(std::uint64_t position) {
  State& s = *state_;
  if (s.failed || s.file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER to{};
  to.QuadPart = static_cast<LONGLONG>(position);
  if (!SetFilePointerEx(s.file, to, nullptr, FILE_BEGIN))
    return s.fail("cannot write in " + folder_words(s.folder), GetLastError());
  return true;
}

std::uint64_t FileWriter::size() const {
  LARGE_INTEGER size{};
  if (state_->file == INVALID_HANDLE_VALUE || !GetFileSizeEx(state_->file, &size)) return 0;
  return static_cast<std::uint64_t>(size.QuadPart);
}

bool FileWriter::keep(std::string_view name, Existing existing) {
  State& s = *state_;
  if (s.failed || s.temporary.empty()) return false;
  std::string final_name(name);
  std::filesystem::path final_path =
      s.folder.empty() ? path_from_text(final_name) : s.folder / path_from_text(final_name);
  if (!s.flushed) {
    // on disk before it takes the name, so that a crash cannot leave an empty file there
    if (!FlushFileBuffers(s.file)) return s.fail("cannot write " + path_text(final_path), GetLastError());
    CloseHandle(s.file);
    s.file = INVALID_HANDLE_VALUE;
    s.flushed = true;
  }
  DWORD how = MOVEFILE_WRITE_THROUGH | (existing == Existing::kReplace ? MOVEFILE_REPLACE_EXISTING : 0);
  if (!MoveFileExW(s.temporary.c_str(), final_path.c_str(), how)) {
    // the temporary file stays for another name; the caller may try again
    s.fail("cannot write " + path_text(final_path), GetLastError());
    s.failed = false;  // only this name failed
    return false;
  }
  s.temporary.clear();
  s.kept = final_path;
  return true;
}

bool FileWriter::keep_dated(std::string_view base, std::string_view extension) {
  for (int number = 1; number <= kMostDatedNames; ++number) {
    if (keep(dated_name(base, number, extension), Existing::kNew)) return true;
    if (state_->failed || !state_->name_taken) return false;
  }
  return false;
}

int remove_stale_temporary_files(const std::filesystem::path& folder, std::chrono::seconds age) {
  std::error_code error;
  auto before = std::filesystem::file_time_type::clock::now() - age;
  int removed = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder.empty() ? "." : folder, error)) {
    std::u8string name = entry.path().filename().u8string();
    if (!is_temporary_name(std::string_view(reinterpret_cast<const char*>(name.data()), name.size()))) continue;
    std::error_code looked;
    if (!entry.is_regular_file(looked) || entry.is_symlink(looked)) continue;
    if (entry.last_write_time(looked) >= before || looked) continue;
    if (std::filesystem::remove(entry.path(), looked)) ++removed;
  }
  return removed;
}

}  // namespace trelloquin
