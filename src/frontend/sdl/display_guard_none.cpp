// The display guard where the window system needs none of ours: SDL itself reports the
// window closed, and nothing can be waited on but SDL's own events.
#include "frontend/sdl/display_guard.h"

namespace trelloquin {

void guard_display(SDL_Window*, DisplayLost) {}

bool display_destroyed_window(const SDL_Event&) { return false; }

int display_connection(SDL_Window*) { return -1; }

bool display_window_gone() { return false; }

}  // namespace trelloquin
