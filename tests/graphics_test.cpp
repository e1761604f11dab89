// Display modes, sprite images, bitmap text, palettes and fades, and the picture loader,
// checked on the emulated machine through its video memory, colour registers and clock.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "flow/main_loop.h"
#include "graphics/modes.h"
#include "graphics/palette.h"
#include "graphics/picture.h"
#include "graphics/sprites.h"
#include "graphics/text.h"
#include "platform/pc.h"
#include "support.h"
#include "timing/delay.h"

namespace trelloquin {
namespace {

// Every test starts from a freshly powered machine with cleared palettes and mono_mode and
// delay_unit at 0. TearDown powers on again with a default PcConfig, so a host or directory that
// one test passed to power_on does not stay attached for the next test.
class GraphicsTest : public ::testing::Test {
 protected:
  void SetUp() override { power_on(); }
  void TearDown() override {
    mono_mode = 0;
    delay_unit = 0;
    pc_power_on(PcConfig{});
  }
  // The config is optional so that fade tests can attach a clock host and picture tests a file
  // directory. The palettes and the two globals are reset after pc_power_on.
  void power_on(PcConfig config = {}) {
    pc_power_on(config);
    clear_palettes();
    mono_mode = 0;
    delay_unit = 0;
  }
  // Reads from whichever segment the current mode chose. The offset is narrowed to 16 bits, so
  // callers stay below 65536.
  static std::uint8_t framebyte(std::uint32_t offset) {
    return peek_byte(display.framebuffer_segment, static_cast<std::uint16_t>(offset));
  }
  // Uses the 320-bytes-a-row layout directly rather than the row table. For example, (100, 2) is
  // byte 740.
  static std::uint8_t pixel13(int x, int y) { return peek_byte(kGraphicsSegment, static_cast<std::uint16_t>(y * 320 + x)); }
};

// The two-colour mode interleaves rows. Even row y starts at 80 * (y / 2), and odd rows start 8192
// further on. So y = 3 gives 8192 + 80 = 8272, and y = 199 gives 8192 + 80 * 99 = 16112. In the
// 256-colour mode each row starts at y * 320.
TEST_F(GraphicsTest, RowTablesOfBothGraphicsModes) {
  set_mono_graphics();
  EXPECT_EQ(display.framebuffer_segment, 0xB800);
  EXPECT_EQ(display.last_row, 199);
  EXPECT_EQ(display.fill_attribute, 0);
  const std::pair<int, int> mono[] = {{0, 0}, {1, 8192}, {2, 80}, {3, 8272}, {198, 7920}, {199, 16112}};
  for (auto [y, offset] : mono) EXPECT_EQ(display.row_table[y], offset) << y;
  set_colour_graphics();
  EXPECT_EQ(display.framebuffer_segment, 0xA000);
  EXPECT_EQ(display.row_table[1], 320);
  EXPECT_EQ(display.row_table[199], 63680);
  // Text mode changes only the fill attribute here. The segment and row table of the previous
  // graphics mode are left as they were.
  set_text_mode();
  EXPECT_EQ(display.fill_attribute, 7);
  EXPECT_EQ(display.row_table[199], 63680);  // the table outlives the mode
  EXPECT_EQ(display.framebuffer_segment, 0xA000);
}

TEST_F(GraphicsTest, ClearScreenInEveryMode) {
  set_mono_graphics();
  for (std::uint32_t offset = 0; offset < 0x4000; ++offset) poke_byte(0xB800, static_cast<std::uint16_t>(offset), 0xAA);
  clear_screen();
  // 16191 is the last byte of row 199, which starts at 16112 and is 80 bytes long.
  for (std::uint32_t offset = 0; offset <= 16191; ++offset) ASSERT_EQ(framebyte(offset), 0) << offset;
  EXPECT_EQ(framebyte(16192), 0xAA);  // past the last row: not the screen's
  set_colour_graphics();
  for (std::uint32_t offset = 0; offset < 64000; ++offset) poke_byte(0xA000, static_cast<std::uint16_t>(offset), 7);
  clear_screen();
  for (std::uint32_t offset = 0; offset < 64000; ++offset) ASSERT_EQ(framebyte(offset), 0) << offset;
  set_text_mode();
  write_coloured("hello", 0x4F);
  set_cursor(3, 9);
  clear_screen();
  const std::uint8_t* cells = pc_memory(kColourTextSegment, 0);
  // 2000 cells are the 80x25 grid. Each cell is a space with attribute 7. The cursor set before
  // clearing keeps its place.
  for (int i = 0; i < 2000; ++i) ASSERT_TRUE(cells[2 * i] == ' ' && cells[2 * i + 1] == 7) << i;
  EXPECT_EQ(pc_cursor_row(), 3);
  EXPECT_EQ(pc_cursor_column(), 9);
}

// An image of `rows` rows of 60 bytes, each byte its row's number + 1.
SpriteImage striped_image(int rows) {
  // Every call writes into sprite slot 0, so each new image replaces the last one. Byte 0 holds
  // the row count, narrowed to 8 bits, so 220 still fits. Byte 1 holds the width.
  SpriteImage image = sprite_slot(0);
  image[0] = static_cast<std::uint8_t>(rows);
  image[1] = 60;
  for (int r = 0; r < rows; ++r) std::memset(image + 2 + r * 60, r + 1, 60);
  return image;
}

TEST_F(GraphicsTest, PutImageClipsAtTopAndBottomOnly) {
  struct Case {
    int rows, y;
    int first_screen_row, first_image_row, count;
  };
  // Each case gives the first screen row drawn, the image row that lands there, and how many rows
  // appear. For {75, -10}, image rows 0 to 9 are above the screen, so row 10 lands on screen row 0
  // and 65 rows follow. For {220, -10}, 200 rows fill the screen. Placements at 200 and beyond,
  // and at -75, draw nothing.
  const Case cases[] = {
      {75, -10, 0, 10, 65}, {75, 150, 150, 0, 50}, {75, 200, 0, 0, 0}, {75, 250, 0, 0, 0},
      {75, -75, 0, 0, 0},   {220, -10, 0, 10, 200}, {75, 62, 62, 0, 75}, {20, 62, 62, 0, 20},
  };
  set_colour_graphics();
  for (const Case& c : cases) {
    clear_screen();
    put_image(striped_image(c.rows), 100, static_cast<std::int16_t>(c.y));
    for (int y = 0; y < 200; ++y) {
      bool drawn = y >= c.first_screen_row && y < c.first_screen_row + c.count;
      // Screen row y shows image row first_image_row + (y - first_screen_row), whose bytes are
      // that row number plus 1. In the first case, screen row 0 holds 11.
      int expected = drawn ? c.first_image_row + (y - c.first_screen_row) + 1 : 0;
      ASSERT_EQ(pixel13(100, y), expected) << "rows " << c.rows << " at y " << c.y << ", screen row " << y;
      // The image's columns 100 to 159 are drawn, and the columns on either side stay 0.
      ASSERT_EQ(pixel13(159, y), expected);
      ASSERT_EQ(pixel13(99, y), 0);
      ASSERT_EQ(pixel13(160, y), 0);
    }
  }
}

TEST_F(GraphicsTest, GetImageKeepsTheRequestedHeightAndSkipsRowsOffScreen) {
  set_colour_graphics();
  // Each screen byte is set to its row number, so a captured byte tells which screen row it came
  // from.
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) poke_byte(0xA000, static_cast<std::uint16_t>(y * 320 + x), static_cast<std::uint8_t>(y));
  }
  SpriteImage image = sprite_slot(1);
  std::memset(image, 0xEE, kSpriteSlotSize);
  // Only screen rows 150 to 199 exist, yet the header records the requested 75 rows and width 60.
  // Image rows 0 to 49 get 150 + r, and rows 50 to 74 keep the 0xEE fill.
  get_image(image, 10, 150, 75, 60);
  EXPECT_EQ(image[0], 75);
  EXPECT_EQ(image[1], 60);
  for (int r = 0; r < 75; ++r) EXPECT_EQ(image[2 + r * 60 + 59], r < 50 ? 150 + r : 0xEE) << r;
  std::memset(image, 0xEE, kSpriteSlotSize);
  get_image(image, 10, -5, 10, 60);
  EXPECT_EQ(image[2], 0xEE);  // the rows above the screen are left alone
  // With y = -5, image row 5 is screen row 0, which holds 0.
  EXPECT_EQ(image[2 + 5 * 60], 0);
}

TEST_F(GraphicsTest, MonoImagesAreByteColumnsOfFourPixels) {
  set_mono_graphics();
  for (int y = 0; y < 200; ++y) {
    for (int column = 0; column < 80; ++column) {
      // Each screen byte is set to its column number, so captured bytes reveal which byte columns
      // were read.
      poke_byte(0xB800, static_cast<std::uint16_t>(display.row_table[y] + column), static_cast<std::uint8_t>(column));
    }
  }
  SpriteImage image = sprite_slot(2);
  // Here a byte holds four pixels. x = 65 falls in byte column 16, and a width of 60 becomes 15
  // bytes, so the image holds columns 16 to 30.
  get_image(image, 65, 62, 75, 60);
  EXPECT_EQ(image[0], 75);
  EXPECT_EQ(image[1], 15);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(image[2 + i], 16 + i);
  clear_screen();
  // Drawing back at the same place fills rows 62 to 136 (75 rows) and byte columns 16 to 30. Row
  // 137 and column 31 stay 0.
  put_image(image, 65, 62);
  EXPECT_EQ(framebyte(display.row_table[62] + 16u), 16);
  EXPECT_EQ(framebyte(display.row_table[136] + 30u), 30);
  EXPECT_EQ(framebyte(display.row_table[136] + 31u), 0);
  EXPECT_EQ(framebyte(display.row_table[137] + 16u), 0);
}

TEST_F(GraphicsTest, ImagesDoNothingInTextMode) {
  // This test leaves the display in the mode that power-on sets. get_image still writes the height
  // byte but leaves the width byte and the pixels alone.
  SpriteImage image = sprite_slot(3);
  std::memset(image, 0x55, 10);
  get_image(image, 0, 0, 75, 60);
  EXPECT_EQ(image[0], 75);
  EXPECT_EQ(image[1], 0x55);
  // The 4000 bytes are the 80x25 text cells, each a character and attribute pair. put_image must
  // leave them untouched.
  std::vector<std::uint8_t> before(pc_memory(kColourTextSegment, 0), pc_memory(kColourTextSegment, 0) + 4000);
  put_image(striped_image(75), 0, 0);
  EXPECT_EQ(0, std::memcmp(before.data(), pc_memory(kColourTextSegment, 0), 4000));
}

TEST_F(GraphicsTest, FontTextTransparentOpaqueAndInk) {
  set_colour_graphics();
  const std::uint8_t* glyph = pc_memory(kFontSegment, kFontOffset + 8 * 'A');
  // The low byte of the colour is the ink. Bit 256 makes the glyph's background pixels 0. Without
  // it the background is transparent and keeps the 9 filled below. So 255 is transparent white
  // ink, 511 is opaque, and 0 draws ink 0 transparently.
  for (std::int16_t colour : {255, 511, 0}) {
    for (int y = 0; y < 200; ++y) std::memset(const_cast<std::uint8_t*>(pc_memory(0xA000, 0)) + y * 320, 9, 320);
    draw_text(10, 20, colour, "A");
    for (int r = 0; r < 8; ++r) {
      for (int j = 0; j < 8; ++j) {
        // The glyph's bits are read most significant first, so bit 0x80 is the leftmost pixel.
        bool ink = glyph[r] & (0x80 >> j);
        int expected = ink ? (colour & 0xFF) : (colour & 256 ? 0 : 9);
        ASSERT_EQ(pixel13(10 + j, 20 + r), expected) << colour << " row " << r << " column " << j;
      }
    }
    // The cell is exactly 8x8. The pixel to its right at x = 18 and the one below it at y = 28
    // keep the fill.
    EXPECT_EQ(pixel13(18, 20), 9);
    EXPECT_EQ(pixel13(10, 28), 9);
  }
}

TEST_F(GraphicsTest, NumbersAreTheirDigitsWithoutLeadingZeros) {
  set_colour_graphics();
  const std::pair<std::int16_t, const char*> cases[] = {{0, "0"}, {7, "7"}, {1005, "1005"}, {10000, "10000"}, {32767, "32767"}};
  for (auto [value, digits] : cases) {
    clear_screen();
    draw_text(50, 40, 511, digits);
    // The whole 64000-byte screen from draw_text with the expected digit string is the reference.
    // draw_number must produce it byte for byte, so leading zeros or trailing blanks would differ.
    std::vector<std::uint8_t> expected(pc_memory(0xA000, 0), pc_memory(0xA000, 0) + 64000);
    clear_screen();
    draw_number(50, 40, 511, value);
    EXPECT_EQ(0, std::memcmp(expected.data(), pc_memory(0xA000, 0), 64000)) << value;
    EXPECT_EQ(pixel13(50 + 8 * static_cast<int>(std::strlen(digits)) - 1, 40), 0);
    EXPECT_EQ(pixel13(50 + 8 * static_cast<int>(std::strlen(digits)), 40), 0);
  }
}

TEST_F(GraphicsTest, MonoTextGoesToTheCharacterGrid) {
  // With mono_mode set, draw_text ignores pixels and writes to a character cell. The row is y / 8
  // and the column x / 4, so (127, 95) gives row 11, column 31. The cursor ends one column past
  // the text.
  mono_mode = 1;
  set_mono_graphics();
  struct Case {
    std::int16_t x, y;
    int row, column;
  };
  for (Case c : {Case{72, 191, 23, 18}, Case{0, 190, 23, 0}, Case{24, 166, 20, 6}, Case{127, 95, 11, 31}}) {
    for (std::int16_t colour : {0, 255, 511}) {
      clear_screen();
      draw_text(c.x, c.y, colour, "X");
      EXPECT_EQ(pc_cursor_row(), c.row);
      EXPECT_EQ(pc_cursor_column(), c.column + 1);
      const std::uint8_t* glyph = pc_memory(kFontSegment, kFontOffset + 8 * 'X');
      for (int r = 0; r < 8; ++r) {
        // The glyph's bytes are copied unchanged into the cell's eight rows for every colour, 0
        // included.
        ASSERT_EQ(framebyte(display.row_table[c.row * 8 + r] + static_cast<std::uint32_t>(c.column)), glyph[r]);
      }
    }
  }
  // The empty text still sets the cursor to row 80 / 8 = 10 and column 40 / 4 = 10.
  draw_text(40, 80, 255, "");
  EXPECT_EQ(pc_cursor_row(), 10);  // an empty text still moves the cursor
  EXPECT_EQ(pc_cursor_column(), 10);
}

// The port trace takes a plain function, so the writes are collected in this global. Each test
// clears it before use.
std::vector<std::pair<int, int>> dac_writes;
void trace_dac(std::uint16_t port, std::uint8_t value) { dac_writes.emplace_back(port, value); }

TEST_F(GraphicsTest, PaletteEntryGoesThroughTheDacOnlyIn256Colours) {
  pc_set_port_trace(trace_dac);
  dac_writes.clear();
  set_mono_graphics();
  // In the two-colour mode the call writes no port and leaves hardware_palette byte 15 (entry 5's
  // first component) untouched.
  set_palette_entry(5, 10, 20, 30);
  EXPECT_TRUE(dac_writes.empty());
  EXPECT_EQ(hardware_palette[15], 0);
  set_colour_graphics();
  set_palette_entry(5, 10, 20, 30);
  // Tracing stops here so that later port writes are not recorded.
  pc_set_port_trace(nullptr);
  // The pixel mask 0xFF goes to 0x3C6, the entry index to 0x3C8, then the three components in
  // order to 0x3C9. Entry 5 occupies DAC bytes 15 to 17.
  const std::vector<std::pair<int, int>> expected = {{0x3C6, 0xFF}, {0x3C8, 5}, {0x3C9, 10}, {0x3C9, 20}, {0x3C9, 30}};
  EXPECT_EQ(dac_writes, expected);
  EXPECT_EQ(pc_dac()[15], 10);
  EXPECT_EQ(pc_dac()[16], 20);
  EXPECT_EQ(pc_dac()[17], 30);
  EXPECT_EQ(hardware_palette[17], 30);
  EXPECT_EQ(pc_pixel_mask(), 0xFF);
}

// Records one colour register component at every clock reading.
class DacRecorder final : public PcHost {
 public:
  explicit DacRecorder(int component) : component_(component) {}
  // Called at each clock reading. It samples one DAC byte, so values has one entry per reading.
  EmuTime on_time(EmuTime now) override {
    values.push_back(pc_dac()[component_]);
    return now + 1;
  }
  void on_stdout(std::string_view) override {}
  void on_speaker(EmuTime, bool, std::uint32_t) override {}
  std::vector<int> values;

 private:
  int component_;
};

TEST_F(GraphicsTest, FadesStepOneLevelAtATimeAndPauseBetween) {
  DacRecorder recorder(7 * 3 + 1);  // the green of entry 7
  PcConfig config;
  config.host = &recorder;
  power_on(config);
  set_colour_graphics();
  delay_unit = 7;  // with speed 2 every step waits 3 readings
  // Only entry 7's green (10) and entry 255's red (63) are non-zero in the target palette.
  picture_palette[7 * 3 + 1] = 10;
  picture_palette[255 * 3 + 0] = 63;
  recorder.values.clear();
  EmuTime start = pc_now();
  fade_in(2);
  // 64 steps of 3 readings each must pass on the clock.
  EXPECT_EQ(pc_now() - start, 64u * 3 * kCyclesPerReading);
  ASSERT_EQ(recorder.values.size(), 64u * 3);  // one record a reading
  for (int step = 0; step < 64; ++step) {
    int n = 63 - step;
    // Fade-in steps n from 63 down to 0. Each component shows target minus n, floored at 0. The
    // first reading of step 60 (n = 3) shows 7.
    EXPECT_EQ(recorder.values[step * 3], std::max(0, 10 - n)) << "fade in, n " << n;
  }
  EXPECT_EQ(0, std::memcmp(pc_dac(), picture_palette, 768));
  EXPECT_EQ(0, std::memcmp(hardware_palette, picture_palette, 768));
  recorder.values.clear();
  // Fade-out steps n from 1 to 63, so it has one step fewer than fade-in and ends with the whole
  // DAC at 0.
  fade_out(2);
  ASSERT_EQ(recorder.values.size(), 63u * 3);
  for (int n = 1; n <= 63; ++n) EXPECT_EQ(recorder.values[(n - 1) * 3], std::max(0, 10 - n)) << "fade out, n " << n;
  for (int i = 0; i < 768; ++i) ASSERT_EQ(pc_dac()[i], 0);
  mono_mode = 1;  // the two-colour display has no fades at all
  start = pc_now();
  fade_in(2);
  fade_out(3);
  EXPECT_EQ(pc_now(), start);
}

class PictureTest : public GraphicsTest {
 protected:
  void load(const testing::Bmp& bmp, bool mono) { load_bytes(testing::bmp_bytes(bmp), mono); }
  // The file is written before power-on so the machine starts with that directory. The mode is set
  // before load_picture, since the picture is drawn in whichever mode is current.
  void load_bytes(const std::vector<std::uint8_t>& bytes, bool mono) {
    dir_ = testing::scratch_dir("picture");
    std::ofstream(dir_ / "pic.bmp", std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    PcConfig config;
    config.directory = dir_;
    power_on(config);
    mono_mode = mono ? 1 : 0;
    if (mono) {
      set_mono_graphics();
    } else {
      set_colour_graphics();
    }
    load_picture("pic.bmp");
  }
  std::filesystem::path dir_;
};

TEST_F(PictureTest, PaletteAndRowsIn256Colours) {
  testing::Bmp bmp;
  // The file's 8-bit components are shifted down to 6 bits: 0x03 gives 0, 0x80 gives 32, and 0xFF
  // gives 63, stored as bytes 27 to 29 for entry 9.
  bmp.palette[9][0] = 0x03;  // red
  bmp.palette[9][1] = 0x80;
  bmp.palette[9][2] = 0xFF;
  for (int x = 0; x < 320; ++x) {
    // The helper writes pixels[199] first. The loader puts the file's first row at screen row 199,
    // so the picture is stored bottom up.
    bmp.pixels[199][x] = static_cast<std::uint8_t>(x);  // the file's first row
    bmp.pixels[0][x] = 9;  // its last
  }
  load(bmp, false);
  EXPECT_EQ(picture_palette[27], 0);
  EXPECT_EQ(picture_palette[28], 32);
  EXPECT_EQ(picture_palette[29], 63);
  EXPECT_EQ(pixel13(5, 199), 5);
  // Pixel values are bytes, so x = 300 is stored as 44.
  EXPECT_EQ(pixel13(300, 199), 300 & 0xFF);
  EXPECT_EQ(pixel13(0, 0), 9);
  // Loading fills picture_palette only.
  for (int i = 0; i < 768; ++i) ASSERT_EQ(pc_dac()[i], 0);  // invisible until faded in
  for (int i = 0; i < 768; ++i) ASSERT_EQ(hardware_palette[i], 0);
}

TEST_F(PictureTest, DitherLevelsInTheTwoColourDisplay) {
  struct Case {
    // The components are multiplied by 4 below so that the loader's shift by 2 gives these values
    // back.
    std::uint8_t r, g, b;  // 6-bit components
    std::uint8_t even, odd;
  };
  // The cases pin the level boundaries between 11 and 13, 24 and 25, 30 and 37, and 48 and 49.
  // Each band fixes the byte on an even row and on the odd row below it.
  const Case cases[] = {
      {0, 0, 63, 0x00, 0x00},  // pure blue: level 6
      {63, 0, 0, 0x55, 0x00},  // pure red: level 18, one pixel in four
      {32, 32, 32, 0xAA, 0xAA},  // mid grey: level 30
      {0, 63, 0, 0xFF, 0xAA},  // pure green: level 37
      {63, 63, 63, 0xFF, 0xFF},  // white: 61
      {13, 13, 13, 0x00, 0x00},  // level 11
      {14, 14, 14, 0x55, 0x00},  // level 13
      {26, 26, 26, 0x55, 0x00},  // level 24
      {27, 27, 27, 0xAA, 0xAA},  // level 25
      {49, 49, 49, 0xFF, 0xAA},  // level 48
      {50, 50, 50, 0xFF, 0xFF},  // level 49
  };
  for (const Case& c : cases) {
    testing::Bmp bmp;
    bmp.palette[1][0] = static_cast<std::uint8_t>(c.r * 4);
    bmp.palette[1][1] = static_cast<std::uint8_t>(c.g * 4);
    bmp.palette[1][2] = static_cast<std::uint8_t>(c.b * 4);
    for (auto& row : bmp.pixels) std::memset(row, 1, 320);
    load(bmp, true);
    // Byte 40 of rows 100 and 101 shows the two-row pattern for a solid area.
    EXPECT_EQ(framebyte(display.row_table[100] + 40u), c.even) << int(c.r) << "," << int(c.g) << "," << int(c.b);
    EXPECT_EQ(framebyte(display.row_table[101] + 40u), c.odd) << int(c.r) << "," << int(c.g) << "," << int(c.b);
  }
}

TEST_F(PictureTest, ColourZeroIsBlackInTheTwoColourDisplay) {
  testing::Bmp bmp;
  bmp.palette[0][0] = bmp.palette[0][1] = bmp.palette[0][2] = 255;
  bmp.palette[1][0] = bmp.palette[1][1] = bmp.palette[1][2] = 255;
  // Pixels 0 to 3 of row 10 keep index 0, and the rest are index 1. Both palette entries are
  // white.
  for (int x = 4; x < 320; ++x) bmp.pixels[10][x] = 1;
  load(bmp, true);
  // Byte column 0 (pixels 0 to 3) is black despite entry 0 being white, while column 1 is fully
  // lit. picture_palette still holds 255 shifted to 63.
  EXPECT_EQ(framebyte(display.row_table[10]), 0x00);
  EXPECT_EQ(framebyte(display.row_table[10] + 1u), 0xFF);
  EXPECT_EQ(hardware_palette[0], 0);
  EXPECT_EQ(picture_palette[0], 63);
}

TEST_F(PictureTest, ForeignHeadersAreIgnored) {
  testing::Bmp bmp;
  bmp.palette[3][1] = 200;
  for (auto& row : bmp.pixels) std::memset(row, 3, 320);
  std::vector<std::uint8_t> bytes = testing::bmp_bytes(bmp);
  bytes[0] = 'X';
  // Bytes 18, 28 and 30 are the BMP info header's width, bit count and compression fields. The
  // loader still reads the palette and 320x200 pixels at their fixed places, so entry 3's green is
  // 200 >> 2 = 50.
  bytes[18] = 64;  // claims 64 wide
  bytes[28] = 24;  // 24 bits a pixel
  bytes[30] = 1;  // run-length compressed
  bytes.resize(bytes.size() + 5000, 7);  // and trailing bytes never read
  load_bytes(bytes, false);
  EXPECT_EQ(picture_palette[3 * 3 + 1], 50);
  EXPECT_EQ(pixel13(319, 0), 3);
  EXPECT_EQ(pixel13(0, 199), 3);
}

TEST_F(PictureTest, ShortAndEmptyFilesGiveColour255NotACrash) {
  for (bool mono : {false, true}) {
    // 1078 bytes cover the 14-byte file header, the 40-byte info header and the 1024-byte palette.
    // 1078 + 640 adds the file's first two rows of pixels.
    for (std::size_t size : {std::size_t{0}, std::size_t{40}, std::size_t{600}, std::size_t{1078 + 640}}) {
      testing::Bmp bmp;
      for (auto& row : bmp.pixels) std::memset(row, 1, 320);
      std::vector<std::uint8_t> bytes = testing::bmp_bytes(bmp);
      bytes.resize(size);
      load_bytes(bytes, mono);
      // every component read past the end is 255, and every pixel is colour 255
      bool short_palette = size < 1078;
      // With a short file, a component read past the end stays 255 rather than being shifted to
      // 63. A full palette keeps entry 255 at 0.
      EXPECT_EQ(picture_palette[255 * 3], short_palette ? 255 : 0) << size;
      if (mono) {
        // In two colours, colour 255 lights the byte only when its palette entry is the 255 of a
        // short file. The full palette's black entry gives 0x00.
        EXPECT_EQ(framebyte(display.row_table[0]), short_palette ? 0xFF : 0x00) << size;
      } else {
        EXPECT_EQ(pixel13(0, 0), 255) << size;
        // The two rows present in the 1718-byte file are screen rows 199 and 198, so row 199 shows
        // colour 1 while row 0 shows 255.
        EXPECT_EQ(pixel13(0, 199), short_palette ? 255 : 1) << size;
      }
    }
  }
}

}  // namespace
}  // namespace trelloquin
