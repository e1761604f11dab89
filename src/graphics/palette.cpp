// set_palette_entry through the DAC ports, and the fades (nothing at all in mono_mode).
#include "graphics/palette.h"

#include <cstring>

#include "flow/main_loop.h"
#include "platform/pc.h"
#include "timing/delay.h"

namespace trelloquin {

Palette hardware_palette;
Palette picture_palette;

namespace {

// One step of a fade: every entry of picture_palette less n, clamped at 0, then a pause.
void fade_step(int n, std::int16_t speed) {
  // n = 63 brings every component, at most 63, down to 0; n = 0 leaves picture_palette unchanged.
  for (int i = 0; i < 256; ++i) {
    int rgb[3];
    for (int c = 0; c < 3; ++c) {
      rgb[c] = static_cast<std::int16_t>(picture_palette[i * 3 + c] - n);
      if (rgb[c] < 0) rgb[c] = 0;
    }
    set_palette_entry(static_cast<std::int16_t>(i), static_cast<std::int16_t>(rgb[0]),
                      static_cast<std::int16_t>(rgb[1]), static_cast<std::int16_t>(rgb[2]));
  }
  delay(delay_unit / speed);
}

}  // namespace

void clear_palettes() {
  std::memset(hardware_palette, 0, sizeof hardware_palette);
  std::memset(picture_palette, 0, sizeof picture_palette);
}

void set_palette_entry(std::int16_t index, std::int16_t red, std::int16_t green, std::int16_t blue) {
  // Outside mode 0x13 neither the ports nor hardware_palette change.
  if (display.video_mode != 0x13) return;
  port_write(0x3C6, 0xFF);
  // Writing the index restarts the red, green, blue order of the three data writes that follow.
  port_write(0x3C8, static_cast<std::uint8_t>(index));
  port_write(0x3C9, static_cast<std::uint8_t>(red));
  port_write(0x3C9, static_cast<std::uint8_t>(green));
  port_write(0x3C9, static_cast<std::uint8_t>(blue));
  // Masking keeps the mirror on the same entry that the 8-bit port write selected.
  std::uint8_t* entry = &hardware_palette[(index & 0xFF) * 3];
  entry[0] = static_cast<std::uint8_t>(red);
  entry[1] = static_cast<std::uint8_t>(green);
  entry[2] = static_cast<std::uint8_t>(blue);
}

void fade_in(std::int16_t speed) {
  if (mono_mode) return;
  // 64 steps from n = 63 down to 0, ending exactly on picture_palette.
  for (int n = 63; n >= 0; --n) fade_step(n, speed);
}

void fade_out(std::int16_t speed) {
  if (mono_mode) return;
  // Starts at n = 1 because n = 0 would only repeat the picture already shown; the 63 steps end on
  // black.
  for (int n = 1; n <= 63; ++n) fade_step(n, speed);
}

}  // namespace trelloquin
