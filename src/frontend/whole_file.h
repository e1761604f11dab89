// Files written whole, for the settings and the replays: a reader (another game started at
// the same moment, a crash half-way) never sees half a file.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace trelloquin {

// Writes `text` to `path` in place of what is there: write_file_replacing of file_writer.h.
bool write_whole_file(const std::filesystem::path& path, std::string_view text, std::string* error);

// Reads a regular file of at most `max_bytes` into *text, without blocking on a FIFO or a
// device. On failure returns false and says why in *error ("cannot read it: ...", "it is a
// folder", "it is larger than ...").
bool read_whole_file(const std::filesystem::path& path, std::size_t max_bytes, std::string* text, std::string* error);

// A size limit in words: "64 KiB", "16 MiB".
std::string size_words(std::size_t bytes);

}  // namespace trelloquin
