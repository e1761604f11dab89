// The picture file's fixed layout as the fuzz targets check it: a test's own reading of
// the layout, kept apart from the loader's.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace trelloquin::fuzz {

constexpr char kPictureName[] = "pic.bmp";

// The byte at `at`, or -1 past the end of the file.
inline int file_byte(std::string_view file, std::size_t at) {
  return at < file.size() ? static_cast<unsigned char>(file[at]) : -1;
}

// Component c (0 red, 1 green, 2 blue) of palette entry `index` as the loader keeps it:
// the file's byte divided by four, or 255 for a byte past the end.
inline int palette_component(std::string_view file, int index, int c) {
  int byte = file_byte(file, 54 + 4 * static_cast<std::size_t>(index) + (2 - c));  // stored blue, green, red
  return byte < 0 ? 255 : byte / 4;
}

// The colour indices of picture row y (counted from the top) into `row`: 320 bytes, 255
// for each byte past the end.
inline void picture_row(std::string_view file, int y, std::uint8_t* row) {
  std::size_t start = 1078 + 320 * static_cast<std::size_t>(199 - y);  // bottom row first
  std::size_t present = start < file.size() ? std::min<std::size_t>(320, file.size() - start) : 0;
  if (present > 0) std::memcpy(row, file.data() + start, present);
  std::memset(row + present, 255, 320 - present);
}

}  // namespace trelloquin::fuzz
