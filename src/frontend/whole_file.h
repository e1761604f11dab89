// Files written whole, for the settings and the replays: a reader (another game started at
// the same moment, a crash half-way) never sees half a file.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace trelloquin {

// Writes `text` to `path` in place of what is there: write_file_replacing of file_writer.h.
bool write_whole_file(const std::filesystem::path& path, std::string_view text, std::string* error);

}  // namespace trelloquin
