// How the display looks: the one function that turns the emulated video memory into a
// picture, used by the window and by the headless machine alike.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/pc.h"

namespace trelloquin {

// An RGB picture, three bytes a pixel, rows from the top.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
};

constexpr std::uint32_t kCursorBlinkMs = 267;  // the text cursor is on, then off, this long

// The text modes (the BIOS's 0-3 and 7), where the cursor and the blinking characters blink.
constexpr bool text_mode(int mode) { return mode < 4 || mode == 7; }
// The text display's blink at emulated time `now`: 0 while the cursor and the blinking
// characters show, 1 while they are hidden.
inline int cursor_blink_phase(EmuTime now) { return static_cast<int>(pc_milliseconds(now) / kCursorBlinkMs % 2); }
// The display's blink phase in `mode`: the cursor's in a text mode, -1 in the graphics modes,
// where nothing blinks. A picture drawn at one phase is drawn again at another.
inline int blink_phase(int mode, EmuTime now) { return text_mode(mode) ? cursor_blink_phase(now) : -1; }

// The display as shown at emulated time `now`: text mode and mode 6 at 640x200 (8x8 cells,
// the sixteen text colours), mode 0x13 at 320x200 through the colour registers.
void render_display(Picture& out, EmuTime now);
// Picture rows `first` to `last` alone, as render_display draws them; the picture takes the
// mode's size first, and its other rows keep what they held.
void render_display_rows(Picture& out, EmuTime now, int first, int last);

// One of the sixteen standard text colours as 8-bit red, green, blue.
void text_colour(int index, std::uint8_t rgb[3]);

}  // namespace trelloquin
