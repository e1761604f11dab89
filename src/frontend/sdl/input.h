// The window's keyboard and pads as the input table's (frontend/input_table.h): SDL's
// scancodes name the keys by position, and its text events carry the characters of the
// host's layout; pads come through SDL's GameController layout.
#pragma once

#include <SDL.h>

#include <map>
#include <optional>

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

// The pad button at a GameController button; none for the buttons the game leaves alone
// (North, the sticks, the d-pad, Guide, ...).
std::optional<PadButton> pad_button(SDL_GameControllerButton button);

// The pads plugged in: each one SDL knows a controller layout for is opened as it comes (at
// start too) and closed as it goes; other joysticks are left alone.
class PadMapper {
 public:
  PadMapper() = default;
  PadMapper(const PadMapper&) = delete;
  PadMapper& operator=(const PadMapper&) = delete;
  ~PadMapper();
  // Takes a pad's coming and going; a button pressed means its key.
  Input map(const SDL_Event& event);
  // A pad is plugged in: SDL reads pads when the window looks at its events, so it looks often.
  bool any() const { return !pads_.empty(); }

 private:
  std::map<SDL_JoystickID, SDL_GameController*> pads_;
};

}  // namespace trelloquin
