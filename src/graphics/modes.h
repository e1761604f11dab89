// Display modes and framebuffer addressing: the switches between text mode 3, mode 6
// (640x200, two colours) and mode 0x13 (320x200, 256 colours), the RowTable, clear_screen.
// Leans on the BIOS video services; the DisplayState lives with them (platform/pc.h).
#pragma once

#include <cstdint>

namespace trelloquin {

void set_text_mode();
void set_mono_graphics();
void set_colour_graphics();
void clear_screen();

}  // namespace trelloquin
