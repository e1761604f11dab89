// Bitmap text and numbers on the graphics screens: the 8x8 ROM font drawn pixel by pixel in
// the 256-colour display, the DOS console on the text grid in the two-colour display.
#pragma once

#include <cstdint>

namespace trelloquin {

constexpr std::int16_t kOpaque = 256;  // colour bit: clear the glyph's cell to index 0

void draw_text(std::int16_t x, std::int16_t y, std::int16_t colour, const char* text);
void draw_number(std::int16_t x, std::int16_t y, std::int16_t colour, std::int16_t value);

}  // namespace trelloquin
