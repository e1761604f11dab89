// What the X server can do to the window from outside, turned into the player leaving:
// the window destroyed by another client, and the connection to the display lost. Left to
// Xlib, either ends the process with status 1 and the farewell report is lost.
#pragma once

#include <SDL.h>

namespace trelloquin {

// Called when the connection to the display is lost; it must not return.
using DisplayLost = void (*)();

// Takes over Xlib's error handlers when the window is on X11 (nothing otherwise): a
// request that fails because the window is gone asks the player to leave, and a lost
// connection calls `lost`.
void guard_x11(SDL_Window* window, DisplayLost lost);

// True when a window-system event says that the window was destroyed from outside.
bool x11_window_destroyed(const SDL_Event& event);

// True once the window is known to be gone: SDL cannot then take it down without Xlib
// failing on the dead window, so the process ends without taking SDL down.
bool x11_window_gone();

}  // namespace trelloquin
