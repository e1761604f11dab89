// A short note that the window draws over the picture (the new volume, for a second): white
// text in the PC's own 8x8 font on a dark, half-transparent box. It is the window's, never
// part of the emulated display, and never in a screenshot.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace trelloquin {

struct NoteImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> argb;  // rows from the top; alpha 255 is opaque
};

// The note for `text` (ASCII), each font pixel `scale` window pixels square.
NoteImage draw_note(std::string_view text, int scale);

// Blends `count` pixels of the note's row `row`, from column `column`, over 0x00RRGGBB pixels.
void blend_note(const NoteImage& note, int row, int column, int count, std::uint32_t* pixels);

}  // namespace trelloquin
