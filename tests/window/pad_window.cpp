// pad_window STEPS [ARGUMENT...]: the game in its window as trelloquin runs it (its replay
// kept), with a pad of SDL's virtual kind, which SDL takes for a GameController, worked by
// the lines read from STEPS (a FIFO, so that a test gives each step when it wants it):
// "plug", "unplug" or "press BUTTON" (an SDL GameController button number), each done as it
// is read. A press holds the button for 300 ms: SDL sees a virtual pad's buttons only as they
// stand when the window looks, and a sanitized window on a busy machine may look that late.
// Pad events count even without the window's focus.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "frontend/sdl/window_session.h"

using namespace trelloquin;

namespace {

void work_the_pad(std::string path) {
  while (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  int index = -1;
  SDL_Joystick* pad = nullptr;
  std::ifstream steps(path);
  for (std::string line; std::getline(steps, line);) {
    std::istringstream words(line);
    std::string what;
    int button = -1;
    words >> what >> button;
    if (what == "plug" && pad == nullptr) {
      SDL_VirtualJoystickDesc desc{};
      desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
      desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
      desc.naxes = SDL_CONTROLLER_AXIS_MAX;
      desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
      desc.name = "pad_window's pad";
      index = SDL_JoystickAttachVirtualEx(&desc);
      pad = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
      if (pad == nullptr) std::fprintf(stderr, "pad_window: no virtual pad: %s\n", SDL_GetError());
    } else if (what == "unplug" && pad != nullptr) {
      SDL_JoystickClose(pad);
      pad = nullptr;
      for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_JoystickIsVirtual(i)) SDL_JoystickDetachVirtual(i);
      }
    } else if (what == "press" && pad != nullptr) {
      SDL_JoystickSetVirtualButton(pad, button, SDL_PRESSED);
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      SDL_JoystickSetVirtualButton(pad, button, SDL_RELEASED);
    }
  }
  if (pad != nullptr) SDL_JoystickClose(pad);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: pad_window STEPS [ARGUMENT...]\n");
    return 2;
  }
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  std::thread pad(work_the_pad, std::string(argv[1]));
  pad.detach();  // the process ends with the session

  return play_in_window(std::vector<std::string>(argv + 2, argv + argc));  // as trelloquin plays
}
