// What the window system can do to the window from outside, turned into the player leaving:
// the window destroyed by another client, and the connection to the display lost. Left to
// the window system's library, either can end the process (Xlib exits with status 1) and
// the farewell report is lost. One implementation a window system: display_guard_x11.cpp
// for X11, display_guard_none.cpp where SDL alone tells.
#pragma once

#include <SDL.h>

namespace trelloquin {

// Called when the connection to the display is lost; it must not return.
using DisplayLost = void (*)();

// Takes over the window system's error handling for `window` (nothing where there is none
// to take over): a request that fails because the window is gone asks the player to leave
// (request_stop), and a lost connection calls `lost`.
void guard_display(SDL_Window* window, DisplayLost lost);

// True when a window-system event says that the window was destroyed from outside.
bool display_destroyed_window(const SDL_Event& event);

// A file descriptor that becomes readable when the display has events for the window, to
// wait on; -1 when there is none (SDL's events must then be looked for every few ms).
int display_connection(SDL_Window* window);

// True once the window is known to be gone: SDL cannot then take it down without the
// window system failing on the dead window, so the process ends without taking SDL down.
bool display_window_gone();

}  // namespace trelloquin
