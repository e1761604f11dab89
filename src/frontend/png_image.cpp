// write_png and read_png with libpng's simplified API, the files through the standard
// library (wide names where the system has them).
#include "frontend/png_image.h"

#include <png.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "frontend/path_text.h"

namespace trelloquin {

// The whole file is encoded in memory before the file is opened, so a picture that fails to encode
// leaves any existing file at `path` untouched. Success needs both the write and the flush to
// hold.
bool write_png(const std::filesystem::path& path, const Picture& picture, std::string* error) {
  std::string bytes;
  if (!encode_png(picture, &bytes, error)) return false;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) && out.flush()) return true;
  if (error != nullptr) *error = "cannot write " + path_text(path);
  return false;
}

// `picture.rgb` is read as rows packed without gaps, three bytes a pixel: a row stride of 0 tells
// libpng the rows are width * 3 bytes apart.
bool encode_png(const Picture& picture, std::string* bytes, std::string* error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(picture.width);
  image.height = static_cast<png_uint_32>(picture.height);
  image.format = PNG_FORMAT_RGB;
  // first the size it needs, then the file into that much room
  png_alloc_size_t size = 0;
  // With no buffer, libpng only reports the room the file needs in `size`. The second call fills
  // exactly that room and sets `size` to the bytes used, and the string is cut to it.
  if (png_image_write_to_memory(&image, nullptr, &size, 0, picture.rgb.data(), 0, nullptr) != 0) {
    bytes->resize(size);
    if (png_image_write_to_memory(&image, bytes->data(), &size, 0, picture.rgb.data(), 0, nullptr) != 0) {
      bytes->resize(size);
      return true;
    }
  }
  // libpng's simplified API leaves its reason for a failure in image.message.
  if (error != nullptr) *error = image.message;
  return false;
}

bool read_png(const std::filesystem::path& path, Picture& picture, std::string* error) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error != nullptr) *error = "cannot read " + path_text(path);
    return false;
  }
  // The file is read whole into memory and decoded from there, so libpng never touches the file
  // itself.
  std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) {
    if (error != nullptr) *error = image.message;
    return false;
  }
  // The format is set only after the header is read, so libpng turns whatever the file holds
  // (grey, palette, alpha, 16-bit) into 8-bit RGB. PNG_IMAGE_SIZE then counts width * height * 3
  // bytes.
  image.format = PNG_FORMAT_RGB;
  picture.width = static_cast<int>(image.width);
  picture.height = static_cast<int>(image.height);
  picture.rgb.assign(PNG_IMAGE_SIZE(image), 0);
  if (png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) == 0) {
    if (error != nullptr) *error = image.message;
    // After a failed finish the read state is released here.
    png_image_free(&image);
    return false;
  }
  return true;
}

// Nearest neighbour: each output pixel copies the source pixel at x * source width / width. For
// 320x200 to 1600x1200, output (7, 7) takes source (1, 1), since 7 * 320 / 1600 = 1 and 7 * 200 /
// 1200 = 1.
Picture scale_picture(const Picture& picture, int width, int height) {
  Picture out;
  out.width = width;
  out.height = height;
  out.rgb.resize(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    int sy = y * picture.height / height;
    for (int x = 0; x < width; ++x) {
      int sx = x * picture.width / width;
      std::memcpy(&out.rgb[(static_cast<std::size_t>(y) * width + x) * 3],
                  &picture.rgb[(static_cast<std::size_t>(sy) * picture.width + sx) * 3], 3);
    }
  }
  return out;
}

}  // namespace trelloquin
