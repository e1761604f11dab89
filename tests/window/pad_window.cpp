// pad_window SCRIPT [ARGUMENT...]: the game in its window as trelloquin runs it (its replay
// kept), with a pad of SDL's virtual kind, which SDL takes for a GameController, worked by
// SCRIPT: one step a line, "MS plug", "MS unplug" or "MS press BUTTON" (an SDL
// GameController button number), MS milliseconds after the window's pads are up. A press
// holds the button for a tenth of a second. Pad events count even without the window's focus.
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "flow/main_loop.h"
#include "frontend/sdl/window_session.h"
#include "frontend/system.h"

using namespace trelloquin;

namespace {

struct Step {
  long ms;
  std::string what;
  int button = -1;
};

void work_the_pad(std::vector<Step> steps) {
  while (SDL_WasInit(SDL_INIT_GAMECONTROLLER) == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  auto start = std::chrono::steady_clock::now();
  int index = -1;
  SDL_Joystick* pad = nullptr;
  for (const Step& step : steps) {
    std::this_thread::sleep_until(start + std::chrono::milliseconds(step.ms));
    if (step.what == "plug" && pad == nullptr) {
      SDL_VirtualJoystickDesc desc{};
      desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
      desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
      desc.naxes = SDL_CONTROLLER_AXIS_MAX;
      desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
      desc.name = "pad_window's pad";
      index = SDL_JoystickAttachVirtualEx(&desc);
      pad = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
      if (pad == nullptr) std::fprintf(stderr, "pad_window: no virtual pad: %s\n", SDL_GetError());
    } else if (step.what == "unplug" && pad != nullptr) {
      SDL_JoystickClose(pad);
      pad = nullptr;
      for (int i = 0; i < SDL_NumJoysticks(); ++i) {
        if (SDL_JoystickIsVirtual(i)) SDL_JoystickDetachVirtual(i);
      }
    } else if (step.what == "press" && pad != nullptr) {
      SDL_JoystickSetVirtualButton(pad, step.button, SDL_PRESSED);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      SDL_JoystickSetVirtualButton(pad, step.button, SDL_RELEASED);
    }
  }
  if (pad != nullptr) SDL_JoystickClose(pad);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: pad_window SCRIPT [ARGUMENT...]\n");
    return 2;
  }
  std::vector<Step> steps;
  std::ifstream script(argv[1]);
  for (std::string line; std::getline(script, line);) {
    std::istringstream words(line);
    Step step;
    if (words >> step.ms >> step.what) {
      words >> step.button;
      steps.push_back(step);
    }
  }
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  std::thread pad(work_the_pad, steps);
  pad.detach();  // the process ends with the session

  // the session as trelloquin starts one
  WindowSession session;
  session.arguments.assign(argv + 2, argv + argc);
  LocalTime now = local_time();
  session.clock_start_seconds = static_cast<std::uint32_t>(now.hour * 3600 + now.minute * 60 + now.second % 60);
  session.clock_start_micros = now.micros;
  MachineStart start = session;
  std::string tail;
  for (const std::string& word : session.arguments) tail += (tail.empty() ? "" : " ") + word;
  start.arguments = split_command_tail(tail);
  ReplayRecorder recorder(start);
  session.recorder = &recorder;
  session.replay_folder = state_folder();
  return run_window_session(session);
}
