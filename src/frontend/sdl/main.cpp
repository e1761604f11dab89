// trelloquin: the game in a window, at a player's pace, with the PC speaker's sound. The
// command line belongs to the program. Every session is kept as a replay. Exit status: the
// program's own; 69 when there is no display to open a window on; 70 when the window
// cannot draw.
#include <string>
#include <vector>

#include "frontend/sdl/window_session.h"

using namespace trelloquin;

int main(int argc, char** argv) { return play_in_window(std::vector<std::string>(argv + 1, argv + argc)); }
