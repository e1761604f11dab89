// The page's keyboard and taps as the PC's keys, by the window's rules: digits by their
// position (KeyboardEvent.code), other characters by the layout (KeyboardEvent.key),
// keys without a character as the BIOS codes them. F11 (and Alt+Enter) and F12 belong
// to the page. Whether Num Lock is on shows in what a keypad key gives (a digit, or a name
// such as "End"), which every browser reports alike. Plain C++: the page passes the
// event's fields in.
#pragma once

#include <string_view>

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

struct PageInput {
  enum class Kind { kNone, kKey, kToggleFullscreen, kScreenshot };
  Kind kind = Kind::kNone;
  KeyStroke key{0, 0};
};

// What a keydown with this `code` and `key` means. kNone leaves the event to the browser.
PageInput map_browser_key(std::string_view code, std::string_view key, const BrowserKeyState& state);

// The key a tap types at (x, y) of the 320x200 picture (x 0-319 across either display):
// a box or the numbered plaque above it shoots into that box, anywhere else is Space.
KeyStroke tap_key(double x, double y);

}  // namespace trelloquin
