// load_picture and mono_pattern. Nothing in the file is checked: a short or foreign file
// gives a garbled picture, never an error.
#include "graphics/picture.h"

#include <cstring>

#include "flow/main_loop.h"
#include "graphics/palette.h"
#include "platform/pc.h"

namespace trelloquin {

namespace {

// A pixel read past the end of the file (-1) has no colour: in the two-colour display it
// is drawn as colour 255, as the 256-colour display draws it.
int pixel_colour(int byte_read) { return byte_read & 0xFF; }

// The next `count` bytes of the file, each byte past its end read as colour 255.
void read_pixels(FileHandle file, std::uint8_t* pixels, std::size_t count) {
  std::size_t read = read_bytes(file, pixels, count);
  std::memset(pixels + read, pixel_colour(-1), count - read);
}

void load_mono_pixels(FileHandle file) {
  std::memcpy(hardware_palette, picture_palette, sizeof hardware_palette);
  hardware_palette[0] = hardware_palette[1] = hardware_palette[2] = 0;  // colour 0 is always black
  std::uint8_t patterns[2][256];  // each colour's pattern on even and on odd rows
  for (int colour = 0; colour < 256; ++colour) {
    patterns[0][colour] = mono_pattern(colour, 0);
    patterns[1][colour] = mono_pattern(colour, 1);
  }
  for (int row = 199; row >= 0; --row) {
    std::uint8_t pixels[320], bytes[80];
    read_pixels(file, pixels, sizeof pixels);
    const std::uint8_t* pattern = patterns[row & 1];
    for (int column = 0; column < 80; ++column) {
      const std::uint8_t* four = pixels + column * 4;
      bytes[column] = static_cast<std::uint8_t>(pattern[four[0]] << 6 | pattern[four[1]] << 4 | pattern[four[2]] << 2 |
                                                pattern[four[3]]);
    }
    poke_bytes(display.framebuffer_segment, display.row_table[row], bytes, sizeof bytes);
  }
}

void load_colour_pixels(FileHandle file) {
  for (int row = 199; row >= 0; --row) {
    std::uint8_t pixels[320];
    read_pixels(file, pixels, sizeof pixels);
    poke_bytes(display.framebuffer_segment, display.row_table[row], pixels, sizeof pixels);
  }
}

}  // namespace

void load_picture(const char* name) {
  FileHandle file = open_file(name);
  if (file < 0) exit_with_error("cannot open");
  for (int index = 0; index < kPictureColours; ++index) {
    set_palette_entry(static_cast<std::int16_t>(index), 0, 0, 0);
  }
  for (int i = 0; i < kPictureHeaderBytes; ++i) read_byte(file);
  for (int index = 0; index < kPictureColours; ++index) {
    int blue = read_byte(file);
    int green = read_byte(file);
    int red = read_byte(file);
    read_byte(file);  // reserved
    // -1 past the end shifts to 0x3FFF as a 16-bit value and keeps 255 in 8 bits
    picture_palette[index * 3 + 0] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(red) >> 2);
    picture_palette[index * 3 + 1] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(green) >> 2);
    picture_palette[index * 3 + 2] = static_cast<std::uint8_t>(static_cast<std::uint16_t>(blue) >> 2);
  }
  if (mono_mode) {
    load_mono_pixels(file);
  } else {
    load_colour_pixels(file);
  }
  close_file(file);
}

std::uint8_t mono_pattern(int colour, int row) {
  const std::uint8_t* rgb = &hardware_palette[(colour & 0xFF) * 3];
  int level = rgb[0] * 30 / 100 + rgb[1] * 59 / 100 + rgb[2] * 11 / 100;
  bool even = row % 2 == 0;
  if (level <= 11) return 0;
  if (level <= 24) return even ? 1 : 0;
  if (level <= 35) return 2;
  if (level <= 48) return even ? 3 : 2;
  return 3;
}

}  // namespace trelloquin
