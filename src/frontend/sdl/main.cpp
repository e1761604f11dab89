// trelloquin: the game in a window, at a player's pace, with the PC speaker's sound.
// The command line belongs to the program. Exit status: the program's own; 69 when there
// is no display to open a window on; 70 when the window cannot draw.
#include <SDL.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "flow/main_loop.h"
#include "frontend/sdl/audio.h"
#include "frontend/sdl/trace.h"
#include "frontend/sdl/video.h"
#include "frontend/sdl/window_host.h"
#include "platform/pc.h"

using namespace trelloquin;

namespace {

constexpr int kNoDisplayStatus = 69;
constexpr int kCannotDrawStatus = 70;

extern "C" void on_stop_signal(int) { stop_requested = 1; }

void catch_stop_signals() {
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> words(argv + 1, argv + argc);
  catch_stop_signals();
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // ours: the player leaves with the farewell
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "trelloquin: no display to open a window on (%s)\n", SDL_GetError());
    return kNoDisplayStatus;
  }
  int status = 0;
  {
    Trace trace(std::getenv("TRELLOQUIN_TRACE"));
    Video video;
    std::string error;
    if (Video::Failure failure = video.open(&error); failure != Video::Failure::kNone) {
      bool no_window = failure == Video::Failure::kNoWindow;
      std::fprintf(stderr, "trelloquin: %s (%s)\n", no_window ? "no display to open a window on" : "the window cannot draw",
                   error.c_str());
      SDL_Quit();
      return no_window ? kNoDisplayStatus : kCannotDrawStatus;
    }
    AudioOutput audio(&trace);
    if (!audio.open(&error)) std::fprintf(stderr, "trelloquin: no sound (%s); playing silently\n", error.c_str());
    SDL_StartTextInput();

    WindowHost host(video, audio, trace);
    PcConfig config;
    config.host = &host;
    pc_power_on(config);
    host.start();
    status = run_program(words);
    pc_power_on(PcConfig{});
    audio.close();
  }
  SDL_Quit();
  return status;
}
