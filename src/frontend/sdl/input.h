// The window's keyboard as the input table's (frontend/input_table.h): SDL's scancodes name
// the keys by position, and its text events carry the characters of the host's layout.
#pragma once

#include <SDL.h>

#include "frontend/input_table.h"

namespace trelloquin {

// The key at an SDL scancode's position.
KeyId key_id(SDL_Scancode code);

class KeyboardMapper {
 public:
  // What a key or text event means; kNone for the events that type nothing.
  Input map(const SDL_Event& event);

 private:
  bool swallow_text_ = false;  // the text of a digit key, already typed by its position
};

}  // namespace trelloquin
