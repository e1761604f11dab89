// read_whole_file on POSIX, without blocking on a FIFO (what every system shares is in
// whole_file.cpp).
#include "frontend/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace trelloquin {

bool read_whole_file(const std::filesystem::path& path, std::size_t max_bytes, std::string* text, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error != nullptr) *error = why;
    return false;
  };
  text->clear();
  // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO, and O_NOCTTY
  // keeps a terminal from becoming the controlling one.
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return fail(std::string("cannot read it: ") + std::strerror(errno));
  struct stat info {};
  // errno is kept at once, before close or later calls can change it.
  int failure = fstat(fd, &info) != 0 ? errno : 0;
  bool too_large = false;
  // Anything but a regular file is not read; the checks after close reject it by type.
  if (failure == 0 && S_ISREG(info.st_mode)) {
    char buffer[1 << 16];
    for (ssize_t got; (got = read(fd, buffer, sizeof buffer)) != 0;) {
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        failure = errno;
        break;
      }
      text->append(buffer, static_cast<std::size_t>(got));
      // Reading stops on the first chunk past the limit. With max_bytes 65536, a 66560-byte file
      // reads 65536 (not over), then 1024, giving 66560.
      if (text->size() > max_bytes) {
        too_large = true;
        break;
      }
    }
  }
  close(fd);
  // A failed fstat or read is reported before the type or size checks.
  if (failure != 0) return fail(std::string("cannot read it: ") + std::strerror(failure));
  if (S_ISDIR(info.st_mode)) return fail("it is a folder, not a file");
  if (!S_ISREG(info.st_mode)) return fail("it is not a regular file");
  if (too_large) return fail("it is larger than " + size_words(max_bytes));
  return true;
}

}  // namespace trelloquin
