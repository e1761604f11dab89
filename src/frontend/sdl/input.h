// The host's keyboard as the PC's: SDL key and text events become BIOS keystrokes, and
// the window's own keys (Alt+Enter and F11 fullscreen, F12 screenshot, F7 save the replay,
// F8 mute, F9 and F10 volume down and up) are taken out before the program sees them.
#pragma once

#include <SDL.h>

#include "platform/pc.h"

namespace trelloquin {

struct HostInput {
  enum class Kind { kNone, kKey, kToggleFullscreen, kScreenshot, kSaveReplay, kToggleMute, kVolumeDown, kVolumeUp };
  Kind kind = Kind::kNone;
  KeyStroke key{0, 0};
};

class KeyboardMapper {
 public:
  // What a key or text event means; kNone for the events that type nothing.
  HostInput map(const SDL_Event& event);

 private:
  HostInput key_down(const SDL_KeyboardEvent& key);
  bool swallow_text_ = false;  // the text of a digit key, already typed by its position
};

}  // namespace trelloquin
