// Paths as text: the hosts keep every name as UTF-8 (arguments, the environment, lines
// they write), and turn it into a path, and back, only through these two. A path's own
// conversions from and to std::string take the system's narrow code page on Windows, which
// loses letters; through UTF-8 every name is what it is, and on Linux nothing changes.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace trelloquin {

inline std::filesystem::path path_from_text(std::string_view text) {
  return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

inline std::string path_text(const std::filesystem::path& path) {
  std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace trelloquin
