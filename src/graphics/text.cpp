// draw_text and draw_number.
#include "graphics/text.h"

#include "flow/main_loop.h"
#include "platform/pc.h"

namespace trelloquin {

void draw_text(std::int16_t x, std::int16_t y, std::int16_t colour, const char* text) {
  if (mono_mode) {
    // the text lands in the 8x8 cells of mode 6: row y / 8, column x / 4
    set_cursor(y / 8, x / 4);
    // Colour and kOpaque do nothing here; the console draws the text at its cursor.
    write_console(text);
    return;
  }
  // Bit 8 clears the cell's unset pixels to 0 and the low byte is the ink, so 511 is opaque 255.
  bool opaque = (colour & kOpaque) != 0;
  auto ink = static_cast<std::uint8_t>(colour & 0xFF);
  for (const char* p = text; *p != '\0'; ++p) {
    auto code = static_cast<std::uint8_t>(*p);
    for (int r = 0; r < 8; ++r) {
      // Glyph bytes run top row first; 0x80 >> j reads bit 7 as the leftmost pixel.
      std::uint8_t bits = peek_byte(kFontSegment, static_cast<std::uint16_t>(kFontOffset + code * 8 + r));
      int screen_row = y + r;
      if (screen_row < 0 || screen_row > 199) continue;  // no row there to draw on
      std::uint16_t row = display.row_table[screen_row];
      for (int j = 0; j < 8; ++j) {
        auto offset = static_cast<std::uint16_t>(row + x + j);
        if (bits & (0x80 >> j)) {
          poke_byte(display.framebuffer_segment, offset, ink);
        } else if (opaque) {
          poke_byte(display.framebuffer_segment, offset, 0);
        }
      }
    }
    x = static_cast<std::int16_t>(x + 8);
  }
}

void draw_number(std::int16_t x, std::int16_t y, std::int16_t colour, std::int16_t value) {
  char digits[80];
  int length = 0;
  bool started = false;
  // Leading zero places are skipped until a nonzero digit appears, then every place is written:
  // 305 gives 3, then 0 for the tens, then 5.
  for (int place : {10000, 1000, 100, 10}) {
    int q = value / place;
    if (q != 0 || started) {
      digits[length++] = static_cast<char>('0' + q);
      value = static_cast<std::int16_t>(value % place);
      started = true;
    }
  }
  // The units digit is always written, so 0 draws as "0".
  digits[length++] = static_cast<char>('0' + value);
  digits[length] = '\0';
  draw_text(x, y, colour, digits);
}

}  // namespace trelloquin
