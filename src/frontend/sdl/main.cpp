// trelloquin: the game in a window, at a player's pace, with the PC speaker's sound.
// The command line belongs to the program. Exit status: the program's own; 69 when there
// is no display to open a window on; 70 when the window cannot draw.
#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "flow/main_loop.h"
#include "frontend/picture_folder.h"
#include "frontend/sdl/audio.h"
#include "frontend/sdl/trace.h"
#include "frontend/sdl/video.h"
#include "frontend/sdl/window_host.h"
#include "frontend/sdl/x11_guard.h"
#include "platform/pc.h"

using namespace trelloquin;

namespace {

constexpr int kNoDisplayStatus = 69;
constexpr int kCannotDrawStatus = 70;

// How far the session has come, for the display being lost at any moment.
enum class Phase { kStarting, kRunning, kEnded };
Phase phase = Phase::kStarting;
int final_status = 0;

extern "C" void on_stop_signal(int) { stop_requested = 1; }

void catch_stop_signals() {
  struct sigaction action {};
  action.sa_handler = on_stop_signal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

// Runs `work` with stderr sent to /dev/null: the audio and display libraries print their
// own diagnostics while SDL tries one backend after another, and a player should see only
// the game's one line about what it found.
template <typename Work>
auto quietly(Work work) {
  std::fflush(stderr);
  int saved = dup(STDERR_FILENO);
  int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (saved >= 0 && null >= 0) dup2(null, STDERR_FILENO);
  if (null >= 0) close(null);
  auto result = work();
  if (saved >= 0) {
    dup2(saved, STDERR_FILENO);
    close(saved);
  }
  return result;
}

// A video driver that shows nothing to a person: SDL falls back to one when it finds no
// display. One that the user chose with SDL_VIDEODRIVER is taken at its word.
bool invisible_driver() {
  const char* chosen = std::getenv("SDL_VIDEODRIVER");
  if (chosen != nullptr && *chosen != '\0') return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  return driver == nullptr || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
}

// The display went away under the window. While the program runs, that is the player
// leaving: its farewell report, then status 0. Nothing more may be asked of the display.
[[noreturn]] void on_display_lost() {
  int status = final_status;
  if (phase == Phase::kStarting) {
    std::fprintf(stderr, "trelloquin: lost the connection to the display\n");
    status = kNoDisplayStatus;
  } else if (phase == Phase::kRunning) {
    std::fprintf(stderr, "trelloquin: the display went away; leaving\n");
    phase = Phase::kEnded;
    try {
      quit_program();
    } catch (const ProgramEnd& end) {
      status = end.status;
    }
  }
  std::fflush(stdout);
  _exit(status);
}

// Picks the folder of the pictures; says on stderr when the one the player named will not do.
std::filesystem::path picture_folder() {
  std::error_code error;
  std::filesystem::path current = std::filesystem::current_path(error);
  if (error) current = ".";
  PictureFolder folder = choose_picture_folder(std::getenv(kPicturesVariable), current, installed_picture_folders());
  if (!folder.problem.empty()) std::fprintf(stderr, "trelloquin: %s\n", folder.problem.c_str());
  return folder.path;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> words(argv + 1, argv + argc);
  catch_stop_signals();
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // ours: the player leaves with the farewell
  if (quietly([] { return SDL_Init(SDL_INIT_VIDEO); }) != 0 || invisible_driver()) {
    std::string why = SDL_WasInit(SDL_INIT_VIDEO) ? "nothing a person can see" : SDL_GetError();
    std::fprintf(stderr, "trelloquin: no display to open a window on (%s)\n", why.c_str());
    SDL_Quit();
    return kNoDisplayStatus;
  }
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
    guard_x11(video.window(), on_display_lost);
    AudioOutput audio(&trace);
    if (!quietly([&] { return audio.open(&error); })) {
      std::fprintf(stderr, "trelloquin: no sound (%s); playing silently\n", error.c_str());
    }
    SDL_StartTextInput();

    WindowHost host(video, audio, trace);
    PcConfig config;
    config.host = &host;
    config.directory = picture_folder();
    pc_power_on(config);
    host.start();
    phase = Phase::kRunning;
    final_status = run_program(words);
    phase = Phase::kEnded;
    pc_power_on(PcConfig{});
    audio.close();
    if (x11_window_gone()) {
      std::fflush(stdout);
      _exit(final_status);
    }
  }
  SDL_Quit();
  return final_status;
}
