// Every file the hosts read from outside (key scripts, replays, the settings) goes through
// here, with one policy: a regular file is read whole when it holds at most a bound of
// bytes; anything else is refused with a one-line reason, at once. A folder, a FIFO or a
// device is never opened: reading one could wait for ever or never end. The PC's own
// files (the pictures) are the emulated DOS's business, not this.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace trelloquin {

struct FileText {
  enum class Problem { kNone, kMissing, kUnreadable, kFolder, kNotRegular, kTooLarge };
  Problem problem = Problem::kNone;
  std::string text;  // the whole file, when there is no problem
  std::string reason;  // the problem in words: "it is a folder, not a file", ...
};

// Reads the regular file at `path` when it holds at most `max_bytes`.
FileText read_outside_file(const std::filesystem::path& path, std::size_t max_bytes);

// "16 MiB" or "64 KiB": a size bound in words.
std::string size_in_words(std::size_t bytes);

}  // namespace trelloquin
