// Gamepads, the same in every host: the five buttons a player's hands rest on shoot the
// boxes from left to right, Start is Space (the "any key" of the waiting screens) and
// Back/Select is Esc.
//
//        LB/L1 = 1                          RB/R1 = 5
//                     Back = Esc   Start = Space
//                                 (Y)
//                    X/Square = 2     B/Circle = 4
//                                 A/Cross = 3
//
// The buttons are named by where they sit on a pad laid out as SDL's GameController and the
// W3C Gamepad API's standard mapping lay one out; the keys they give are recorded in replays.
#pragma once

#include <optional>

#include "platform/pc.h"

namespace trelloquin {

enum class PadButton { kLeftShoulder, kWest, kSouth, kEast, kRightShoulder, kStart, kBack };

// The key a pad button gives.
KeyStroke pad_key(PadButton button);

// A button of the Gamepad API's standard mapping by its index; none for the buttons the game
// leaves alone (North, the triggers, the sticks' clicks, the d-pad, Home).
std::optional<PadButton> standard_pad_button(int index);

}  // namespace trelloquin
