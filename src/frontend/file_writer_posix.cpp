// FileWriter on POSIX (what every system shares is in file_writer.cpp): the folder held open, the temporary file made
// with O_EXCL (which never follows a link), fsync, then rename (replacing) or renameat2 with RENAME_NOREPLACE, else
// link and unlink (claiming).
#include "frontend/file_writer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <ctime>
#include <cstring>
#include <random>

namespace trelloquin {

namespace {

constexpr int kMostDatedNames = 999;  // trelloquin-...-999.png, then the folder is said to be full
constexpr int kTemporaryTries = 100;

// .trelloquin-XXXXXXXXXX.part, the X's letters and digits at random
constexpr std::string_view kTemporaryPrefix = ".trelloquin-", kTemporarySuffix = ".part";
constexpr int kTemporaryLetters = 10;

std::string random_letters(int count) {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  std::uint64_t seed = 0;
  try {
    seed = (static_cast<std::uint64_t>(std::random_device{}()) << 32) ^ std::random_device{}();
  } catch (...) {  // no source of randomness: O_EXCL still keeps the name ours alone
  }
  seed ^= static_cast<std::uint64_t>(getpid()) << 40 ^
          static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
  std::mt19937_64 random(seed);
  std::string out;
  for (int i = 0; i < count; ++i) out += kLetters[random() % (sizeof kLetters - 1)];
  return out;
}

std::string folder_words(const std::filesystem::path& folder) { return folder.empty() ? "." : folder.string(); }

}  // namespace

struct FileWriter::State {
  std::filesystem::path folder;
  int dir = -1;  // the folder, held open: every name is made and changed in this one folder
  int fd = -1;
  std::string temporary;  // its name in the folder while it is not kept
  bool flushed = false;
  bool failed = false;
  int error_number = 0;
  std::string error;
  std::filesystem::path kept;

  bool fail(const std::string& what, int number) {
    failed = true;
    error_number = number;
    error = what + ": " + std::strerror(number);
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
    s.error_number = made.value();
    s.error = "cannot make the folder " + folder.string() + ": " + made.message();
    return;
  }
  s.dir = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (s.dir < 0) {
    s.fail("cannot write in " + folder_words(folder), errno);
    return;
  }
  for (int attempt = 0; attempt < kTemporaryTries; ++attempt) {
    std::string name(kTemporaryPrefix);
    name.append(random_letters(kTemporaryLetters)).append(kTemporarySuffix);
    // new files follow the umask
    s.fd = openat(s.dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (s.fd >= 0) {
      s.temporary = name;
      return;
    }
    if (errno != EEXIST) break;
  }
  s.fail("cannot write in " + folder_words(folder), errno);
}

FileWriter::~FileWriter() {
  State& s = *state_;
  if (s.fd >= 0) close(s.fd);
  if (!s.temporary.empty()) unlinkat(s.dir, s.temporary.c_str(), 0);
  if (s.dir >= 0) close(s.dir);
}

bool FileWriter::ok() const { return !state_->failed; }
const std::string& FileWriter::error() const { return state_->error; }
const std::filesystem::path& FileWriter::path() const { return state_->kept; }

bool FileWriter::write(std::string_view bytes) {
  State& s = *state_;
  if (s.failed || s.fd < 0) return false;
  while (!bytes.empty()) {
    ssize_t put = ::write(s.fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return s.fail("cannot write in " + folder_words(s.folder), put == 0 ? EIO : errno);
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

bool FileWriter::seek(std::uint64_t position) {
  State& s = *state_;
  if (s.failed || s.fd < 0) return false;
  if (lseek(s.fd, static_cast<off_t>(position), SEEK_SET) < 0)
    return s.fail("cannot write in " + folder_words(s.folder), errno);
  return true;
}

std::uint64_t FileWriter::size() const {
  struct stat info {};
  if (state_->fd < 0 || fstat(state_->fd, &info) != 0) return 0;
  return static_cast<std::uint64_t>(info.st_size);
}

bool FileWriter::keep(std::string_view name, Existing existing) {
  State& s = *state_;
  if (s.failed || s.temporary.empty()) return false;
  std::string final_name(name);
  std::filesystem::path final_path = s.folder.empty() ? std::filesystem::path(final_name) : s.folder / final_name;
  if (!s.flushed) {
    struct stat old {};
    // a file replaced keeps the permissions its owner gave it
    if (existing == Existing::kReplace && fstatat(s.dir, final_name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(old.st_mode) && fchmod(s.fd, old.st_mode & 0777) != 0) {
      return s.fail("cannot write " + final_path.string(), errno);
    }
    // on disk before it takes the name, so that a crash cannot leave an empty file there
    if (fsync(s.fd) != 0) return s.fail("cannot write " + final_path.string(), errno);
    int closed = close(s.fd);
    s.fd = -1;
    if (closed != 0) return s.fail("cannot write " + final_path.string(), errno);
    s.flushed = true;
  }
  int renamed = 0;
  if (existing == Existing::kReplace) {
    renamed = renameat(s.dir, s.temporary.c_str(), s.dir, final_name.c_str());
  } else {
    renamed = renameat2(s.dir, s.temporary.c_str(), s.dir, final_name.c_str(), RENAME_NOREPLACE);
    if (renamed != 0 && (errno == EINVAL || errno == ENOSYS)) {  // a file system without it
      renamed = linkat(s.dir, s.temporary.c_str(), s.dir, final_name.c_str(), 0);
      if (renamed == 0) unlinkat(s.dir, s.temporary.c_str(), 0);
    }
  }
  if (renamed != 0) {
    // the temporary file stays for another name; the caller may try again
    s.fail("cannot write " + final_path.string(), errno);
    s.failed = false;  // only this name failed
    return false;
  }
  s.temporary.clear();
  fsync(s.dir);  // the new name on disk too; a folder that cannot be flushed loses nothing yet
  s.kept = final_path;
  return true;
}

bool FileWriter::keep_dated(std::string_view base, std::string_view extension) {
  for (int number = 1; number <= kMostDatedNames; ++number) {
    if (keep(dated_name(base, number, extension), Existing::kNew)) return true;
    if (state_->failed || state_->error_number != EEXIST) return false;
  }
  return false;
}

int remove_stale_temporary_files(const std::filesystem::path& folder, std::chrono::seconds age) {
  int dir = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return 0;
  DIR* listing = fdopendir(dir);
  if (listing == nullptr) {
    close(dir);
    return 0;
  }
  std::time_t before = std::time(nullptr) - static_cast<std::time_t>(age.count());
  int removed = 0;
  while (const dirent* entry = readdir(listing)) {
    if (!is_temporary_name(entry->d_name)) continue;
    struct stat info {};
    if (fstatat(dir, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(info.st_mode) || info.st_uid != geteuid() || info.st_mtime >= before) continue;
    if (unlinkat(dir, entry->d_name, 0) == 0) ++removed;
  }
  closedir(listing);
  return removed;
}

}  // namespace trelloquin
