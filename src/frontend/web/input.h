// The page's keyboard and taps as the input table's (frontend/input_table.h): keys by their
// position (KeyboardEvent.code), characters by the layout (KeyboardEvent.key). Whether Num
// Lock is on shows in what a keypad key gives (a digit, or a name such as "End"), which
// every browser reports alike. Plain C++: the page passes the event's fields in.
#pragma once

#include <optional>
#include <string_view>

#include "frontend/input_table.h"
#include "platform/pc.h"

namespace trelloquin {

// A browser key event's modifier state and repeat flag.
struct BrowserKeyState {
  bool ctrl = false;
  bool alt = false;
  bool meta = false;
  bool alt_graph = false;
  bool repeat = false;
};

// The key a KeyboardEvent.code names ("Digit7", "Numpad7", "ArrowUp", "F5", ...).
KeyId key_id(std::string_view code);

// What a keydown with this `code` and `key` means. kNone leaves the event to the browser.
Input map_browser_key(std::string_view code, std::string_view key, const BrowserKeyState& state);

// A pad's button by its index in the Gamepad API's standard mapping; none for the buttons
// the game leaves alone (North, the triggers, the sticks' clicks, the d-pad, Home).
std::optional<PadButton> standard_pad_button(int index);

// The key a tap types at (x, y) of the 320x200 picture (x 0-319 across either display):
// a box or the numbered plaque above it shoots into that box, anywhere else is Space.
KeyStroke tap_key(double x, double y);

}  // namespace trelloquin
