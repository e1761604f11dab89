// The host's keyboard as the PC's: SDL key and text events become BIOS keystrokes, and
// the host's own hotkeys (Alt+Enter, F11, F12) are taken out before the program sees them.
#pragma once

#include <SDL.h>

#include "platform/pc.h"

namespace trelloquin {

struct HostInput {
  enum class Kind { kNone, kKey, kToggleFullscreen, kScreenshot };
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
