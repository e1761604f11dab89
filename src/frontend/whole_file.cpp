// write_whole_file: mkstemp, write, fsync, rename.
#include "frontend/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace trelloquin {

bool write_whole_file(const std::filesystem::path& path, std::string_view text, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error != nullptr) *error = why;
    return false;
  };
  std::filesystem::path folder = path.parent_path();
  std::error_code made;
  if (!folder.empty()) std::filesystem::create_directories(folder, made);
  if (made) return fail("cannot make the folder " + folder.string() + ": " + made.message());
  std::string hidden = ".";  // appended, not "." + ...: gcc 12 warns wrongly of overlap there
  hidden.append(path.filename().string()).append(".XXXXXX");
  std::string temporary = (folder / hidden).string();
  int fd = mkstemp(temporary.data());
  if (fd < 0) return fail("cannot write in " + folder.string() + ": " + std::strerror(errno));
  int failure = 0;
  for (std::size_t written = 0; written < text.size() && failure == 0;) {
    ssize_t put = write(fd, text.data() + written, text.size() - written);
    if (put > 0) {
      written += static_cast<std::size_t>(put);
    } else if (put == 0 || errno != EINTR) {
      failure = put == 0 ? EIO : errno;
    }
  }
  // on disk before the rename, so that a crash cannot leave an empty file in its place
  if (failure == 0 && (fchmod(fd, 0644) != 0 || fsync(fd) != 0)) failure = errno;
  if (close(fd) != 0 && failure == 0) failure = errno;
  if (failure == 0 && rename(temporary.c_str(), path.c_str()) != 0) failure = errno;
  if (failure != 0) {
    unlink(temporary.c_str());
    return fail("cannot write " + path.string() + ": " + std::strerror(failure));
  }
  return true;
}

bool read_whole_file(const std::filesystem::path& path, std::size_t max_bytes, std::string* text, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error != nullptr) *error = why;
    return false;
  };
  text->clear();
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return fail(std::string("cannot read it: ") + std::strerror(errno));
  struct stat info {};
  int failure = fstat(fd, &info) != 0 ? errno : 0;
  bool too_large = false;
  if (failure == 0 && S_ISREG(info.st_mode)) {
    char buffer[1 << 16];
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) != 0;) {
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        failure = errno;
        break;
      }
      text->append(buffer, static_cast<std::size_t>(got));
      if (text->size() > max_bytes) {
        too_large = true;
        break;
      }
    }
  }
  close(fd);
  if (failure != 0) return fail(std::string("cannot read it: ") + std::strerror(failure));
  if (S_ISDIR(info.st_mode)) return fail("it is a folder, not a file");
  if (!S_ISREG(info.st_mode)) return fail("it is not a regular file");
  if (too_large) return fail("it is larger than " + std::to_string(max_bytes >> 20) + " MiB");
  return true;
}

}  // namespace trelloquin
