// The two palettes the program keeps, the VGA colour register write, and the fades.
#pragma once

#include <cstdint>

namespace trelloquin {

// 256 entries of red, green, blue, each 0-63: 768 bytes.
using Palette = std::uint8_t[768];

extern Palette hardware_palette;  // the colour registers as last written by the program
extern Palette picture_palette;  // the colours of the last picture loaded, faded to

void clear_palettes();
void set_palette_entry(std::int16_t index, std::int16_t red, std::int16_t green, std::int16_t blue);
// Fades the registers from black up to picture_palette, 64 steps, delay_unit / speed after each.
void fade_in(std::int16_t speed);
// Fades from picture_palette down to black, 63 steps.
void fade_out(std::int16_t speed);

}  // namespace trelloquin
