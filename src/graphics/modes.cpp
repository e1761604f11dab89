// The three mode switches and the clears.
#include "graphics/modes.h"

#include "platform/pc.h"

namespace trelloquin {

void set_text_mode() { set_video_mode(3); }

void set_mono_graphics() {
  set_video_mode(6);
  // even rows in the first bank, odd rows 8192 bytes on
  for (int y = 0; y < 200; ++y) display.row_table[y] = static_cast<std::uint16_t>((y % 2) * 8192 + (y / 2) * 80);
  display.framebuffer_segment = kColourTextSegment;
  display.last_row = 199;
}

void set_colour_graphics() {
  set_video_mode(0x13);
  // One byte a pixel and 320 bytes a row, so row 199 starts at offset 63680.
  for (int y = 0; y < 200; ++y) display.row_table[y] = static_cast<std::uint16_t>(y * 320);
  display.framebuffer_segment = kGraphicsSegment;
  display.last_row = 199;
}

void clear_screen() {
  // The choice follows the mode last read into display, not which set_ function ran.
  if (display.video_mode == 6) {
    // The second bank starts at 8192 and holds 100 rows of 80 bytes, so its last byte is 8192 +
    // 7999 = 16191.
    for (std::uint32_t offset = 0; offset <= 16191; ++offset) {
      poke_byte(display.framebuffer_segment, static_cast<std::uint16_t>(offset), 0);
    }
  } else if (display.video_mode == 0x13) {
    for (std::uint32_t offset = 0; offset < 64000; ++offset) {
      poke_byte(display.framebuffer_segment, static_cast<std::uint16_t>(offset), 0);
    }
  } else {
    // Any other mode blanks the text window in display.fill_attribute.
    clear_text_window();
  }
}

}  // namespace trelloquin
