// PNG files of pictures (screenshots and golden images), through libpng.
#pragma once

#include <filesystem>
#include <string>

#include "platform/screen.h"

namespace trelloquin {

// Writes an RGB picture; on failure returns false and says why in *error.
bool write_png(const std::filesystem::path& path, const Picture& picture, std::string* error);
// The PNG file of an RGB picture, in memory (for the file writer); as write_png.
bool encode_png(const Picture& picture, std::string* bytes, std::string* error);
// Reads a PNG as 8-bit RGB; on failure returns false and says why in *error.
bool read_png(const std::filesystem::path& path, Picture& picture, std::string* error);
// A picture scaled by whole factors with nearest neighbours (e.g. 320x200 to 4:3).
Picture scale_picture(const Picture& picture, int width, int height);

}  // namespace trelloquin
