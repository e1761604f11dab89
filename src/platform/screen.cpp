// render_display_rows: text cells, mode 6 bits and mode 0x13 pixels into an RGB picture.
#include "platform/screen.h"

#include <algorithm>

namespace trelloquin {

namespace {

// The picture is sized before any row is drawn; when the size is unchanged, the bytes already
// there stay, so rows outside a partial redraw keep their earlier contents.
void set_size(Picture& out, int width, int height) {
  out.width = width;
  out.height = height;
  out.rgb.resize(static_cast<std::size_t>(width) * height * 3);
}

void put(Picture& out, int x, int y, const std::uint8_t rgb[3]) {
  // Each pixel takes three bytes from the top-left corner; for example, x 2, y 1 at width 320
  // starts at byte (320 + 2) * 3 = 966.
  std::uint8_t* p = &out.rgb[(static_cast<std::size_t>(y) * out.width + x) * 3];
  p[0] = rgb[0];
  p[1] = rgb[1];
  p[2] = rgb[2];
}

// Picture rows first to last of the text display: 8x8 cells, the cursor an underline.
void render_text(Picture& out, EmuTime now, int first, int last) {
  const std::uint8_t* cells = pc_memory(kColourTextSegment, 0);
  const std::uint8_t* font = pc_memory(kFontSegment, kFontOffset);
  bool blink_on = cursor_blink_phase(now) == 0;
  for (int y = first; y <= last; ++y) {
    int row = y / 8, r = y % 8;
    for (int column = 0; column < 80; ++column) {
      // Each cell takes two bytes, the character and then its attribute, with 80 cells to a row.
      std::uint8_t ch = cells[(row * 80 + column) * 2];
      std::uint8_t attribute = cells[(row * 80 + column) * 2 + 1];
      std::uint8_t fg[3], bg[3];
      text_colour(attribute & 0x0F, fg);
      // The background takes only three bits, because bit 7 of the attribute marks a blinking
      // character.
      text_colour((attribute >> 4) & 0x07, bg);
      bool hide_glyph = (attribute & 0x80) != 0 && !blink_on;  // blinking characters
      bool cursor = blink_on && row == pc_cursor_row() && column == pc_cursor_column();
      // The font holds eight bytes for each of 128 characters, so the top bit of the character is
      // dropped.
      std::uint8_t bits = hide_glyph ? 0 : font[(ch & 0x7F) * 8 + r];
      if (cursor && r >= 6) bits = 0xFF;  // an underline cursor on the cell's last two rows
      for (int j = 0; j < 8; ++j) put(out, column * 8 + j, y, (bits & (0x80 >> j)) ? fg : bg);
    }
  }
}

void render_mode6(Picture& out, int first, int last) {
  const std::uint8_t* bits = pc_memory(kColourTextSegment, 0);
  const std::uint8_t black[3] = {0, 0, 0};
  const std::uint8_t white[3] = {255, 255, 255};
  for (int y = first; y <= last; ++y) {
    // Mode 6 keeps even rows in the first 8192 bytes and odd rows in the next, each 80 bytes long;
    // y 5 starts at 8192 + 2 * 80 = 8352.
    const std::uint8_t* row = bits + (y & 1) * 8192 + (y >> 1) * 80;
    for (int x = 0; x < 640; ++x) put(out, x, y, (row[x >> 3] & (0x80 >> (x & 7))) ? white : black);
  }
}

void render_mode13(Picture& out, int first, int last) {
  const std::uint8_t* pixels = pc_memory(kGraphicsSegment, 0);
  const std::uint8_t* dac = pc_dac();
  std::uint8_t mask = pc_pixel_mask();
  std::uint8_t colours[256][3];
  for (int i = 0; i < 256; ++i) {
    for (int c = 0; c < 3; ++c) {
      std::uint8_t v = dac[i * 3 + c] & 0x3F;
      // Copying the top bits into the low ones gives the full range: 63 becomes 255 and 0 stays 0.
      colours[i][c] = static_cast<std::uint8_t>(v << 2 | v >> 4);  // six bits to eight
    }
  }
  for (int i = first * 320; i < (last + 1) * 320; ++i) put(out, i % 320, i / 320, colours[pixels[i] & mask]);
}

}  // namespace

void text_colour(int index, std::uint8_t rgb[3]) {
  // The intensity bit adds 85 to each channel, so index 12 gives red 255 with green and blue 85.
  int intensity = (index & 8) ? 85 : 0;
  rgb[0] = static_cast<std::uint8_t>(((index & 4) ? 170 : 0) + intensity);
  rgb[1] = static_cast<std::uint8_t>(((index & 2) ? 170 : 0) + intensity);
  rgb[2] = static_cast<std::uint8_t>(((index & 1) ? 170 : 0) + intensity);
  // Without this line index 6 would be 170, 170, 0; halving its green turns it into brown.
  if (index == 6) rgb[1] = 85;  // brown
}

void render_display(Picture& out, EmuTime now) { render_display_rows(out, now, 0, kPictureRows - 1); }

void render_display_rows(Picture& out, EmuTime now, int first, int last) {
  int mode = pc_video_mode();
  // The size is set before the range is clamped, so even an empty range leaves the picture at the
  // mode's size.
  set_size(out, mode == 0x13 ? 320 : 640, kPictureRows);
  first = std::max(first, 0);
  last = std::min(last, kPictureRows - 1);
  if (first > last) return;
  switch (mode) {
    case 6: render_mode6(out, first, last); break;
    case 0x13: render_mode13(out, first, last); break;
    default: render_text(out, now, first, last); break;
  }
}

}  // namespace trelloquin
