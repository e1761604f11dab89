// The picture loader: a 320x200 256-colour BMP streamed byte by byte onto the screen by one
// fixed layout, and the five-level dither of the two-colour display.
#pragma once

#include <cstdint>

namespace trelloquin {

constexpr int kPictureHeaderBytes = 54;  // file and information headers, skipped unread
constexpr int kPictureColours = 256;

// Loads name from the current directory into the framebuffer and picture_palette.
// A file that cannot be opened ends the program with "cannot open", status 5.
void load_picture(const char* name);
// The two-pixel pattern (0-3) for a colour index on a screen row, from hardware_palette.
std::uint8_t mono_pattern(int colour, int row);

}  // namespace trelloquin
