// Any bytes as a picture file, loaded in the 256-colour and the two-colour display, without
// the fades. The loader checks nothing in the file, so for every input the colours and the
// pixels land where the fixed layout puts them, and the two-colour display shows each
// pixel's dither pattern.
#include <cstring>

#include "flow/main_loop.h"
#include "fuzz_support.h"
#include "graphics/modes.h"
#include "graphics/palette.h"
#include "graphics/picture.h"
#include "picture_layout.h"
#include "platform/pc.h"

namespace trelloquin::fuzz {

namespace {

void expect_file_palette(std::string_view file) {
  for (int i = 0; i < 256; ++i) {
    for (int c = 0; c < 3; ++c) {
      if (picture_palette[i * 3 + c] != palette_component(file, i, c)) {
        broken("picture_palette entry " + std::to_string(i) + " is not the file's colour");
      }
    }
  }
}

void expect_colour_picture(std::string_view file) {
  expect_file_palette(file);
  for (int i = 0; i < 768; ++i) expect(hardware_palette[i] == 0 && pc_dac()[i] == 0, "a colour register is not black");
  const std::uint8_t* screen = pc_memory(kGraphicsSegment, 0);
  for (int y = 0; y < 200; ++y) {
    std::uint8_t row[320];
    picture_row(file, y, row);
    if (std::memcmp(screen + y * 320, row, 320) != 0) broken("row " + std::to_string(y) + " is not the file's");
  }
}

// The dither of a colour on a row: five brightness levels, each level's two-pixel pattern
// for even and for odd rows.
int dither(const std::uint8_t* rgb, bool even_row) {
  int level = rgb[0] * 30 / 100 + rgb[1] * 59 / 100 + rgb[2] * 11 / 100;
  if (level <= 11) return 0;
  if (level <= 24) return even_row ? 1 : 0;
  if (level <= 35) return 2;
  if (level <= 48) return even_row ? 3 : 2;
  return 3;
}

void expect_mono_picture(std::string_view file) {
  expect_file_palette(file);
  expect(std::memcmp(hardware_palette + 3, picture_palette + 3, 765) == 0, "hardware_palette is not the file's");
  expect(hardware_palette[0] == 0 && hardware_palette[1] == 0 && hardware_palette[2] == 0, "colour 0 is not black");
  int patterns[2][256];  // [odd row][colour]
  for (int colour = 0; colour < 256; ++colour) {
    patterns[0][colour] = dither(&hardware_palette[colour * 3], true);
    patterns[1][colour] = dither(&hardware_palette[colour * 3], false);
  }
  const std::uint8_t* screen = pc_memory(kColourTextSegment, 0);
  for (int y = 0; y < 200; ++y) {
    std::uint8_t pixels[320];
    picture_row(file, y, pixels);
    const std::uint8_t* row = screen + (y & 1) * 0x2000 + (y >> 1) * 80;  // even rows, then odd rows
    for (int column = 0; column < 80; ++column) {
      const std::uint8_t* four = pixels + column * 4;
      const int* pattern = patterns[y & 1];
      int expected = pattern[four[0]] << 6 | pattern[four[1]] << 4 | pattern[four[2]] << 2 | pattern[four[3]];
      if (row[column] != expected) {
        broken("two-colour byte " + std::to_string(column) + " of row " + std::to_string(y) + " is not the dither");
      }
    }
  }
}

void load(bool mono) {
  mono_mode = mono ? 1 : 0;
  if (mono) {
    set_mono_graphics();
  } else {
    set_colour_graphics();
  }
  load_picture(kPictureName);
}

void check_picture(std::string_view file) {
  write_file(scratch_dir() / kPictureName, file);
  PcConfig config;
  config.directory = scratch_dir();
  pc_power_on(config);
  clear_palettes();
  load(false);
  expect_colour_picture(file);
  load(true);
  expect_mono_picture(file);
  mono_mode = 0;
}

}  // namespace

}  // namespace trelloquin::fuzz

TRELLOQUIN_FUZZ_TARGET(picture, trelloquin::fuzz::check_picture)
