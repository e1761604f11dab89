// The window's session: SDL, the window, its sound and settings, and the program on the
// emulated PC, from start to the farewell, for the game and for the replay window alike.
// Every way the session can end passes here: the program's own end, the window closed, a
// signal, the window destroyed or the display lost.
#include "frontend/sdl/window_session.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

#include "flow/main_loop.h"
#include "frontend/picture_folder.h"
#include "frontend/file_writer.h"
#include "frontend/settings.h"
#include "frontend/system.h"
#include "frontend/sdl/audio.h"
#include "frontend/sdl/display_guard.h"
#include "frontend/sdl/trace.h"
#include "frontend/sdl/video.h"
#include "frontend/sdl/window_host.h"
#include "frontend/whole_file.h"
#include "platform/pc.h"

namespace trelloquin {

namespace {

constexpr int kNoPicturesStatus = 5;  // as the program's own "cannot open"
constexpr int kNoDisplayStatus = 69;
constexpr int kCannotDrawStatus = 70;
constexpr int kOutputLostStatus = 74;  // EX_IOERR

// How far the session has come, for the display being lost at any moment.
enum class Phase { kStarting, kRunning, kEnded };
Phase phase = Phase::kStarting;
int final_status = 0;
WindowHost* running_host = nullptr;
const WindowSession* running_session = nullptr;

// Writes the session's replay as the last one, when the session is recorded; says on
// stderr when it cannot, and the game goes on (or ends) all the same.
void keep_last_replay(const WindowSession& session) {
  if (session.recorder == nullptr || session.replay_folder.empty()) return;
  std::string error;
  if (!write_whole_file(session.replay_folder / kLastReplayName, format_replay(session.recorder->so_far()), &error)) {
    std::fprintf(stderr, "%s: cannot keep the replay: %s\n", session.name, error.c_str());
  }
}

// The session's status once the program has ended: when its output could not be written
// (stdout a closed pipe, a full disk), one line on stderr says so, and a program that ended
// well ends with kOutputLostStatus instead; a program's own failure keeps its status.
int status_with_output(int status) {
  int error = running_host->output_error();
  if (error == 0) return status;
  std::fprintf(stderr, "%s: the program's output could not be written: %s\n", running_session->name,
               std::strerror(error));
  return status == 0 ? kOutputLostStatus : status;
}

// What a game killed while it wrote left behind: its temporary files beside the settings, the
// replays and the screenshots.
void remove_left_over_files(const WindowSession& session, const std::filesystem::path& settings_path) {
  if (!settings_path.empty()) remove_stale_temporary_files(settings_path.parent_path());
  if (!session.replay_folder.empty()) remove_stale_temporary_files(session.replay_folder);
  remove_stale_temporary_files("");
}

// Runs `work` with stderr silenced: the audio and display libraries print their own
// diagnostics while SDL tries one backend after another, and a player should see only the
// game's one line about what it found.
template <typename Work>
auto quietly(Work work) {
  QuietStderr quiet;
  return work();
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
    std::fprintf(stderr, "%s: lost the connection to the display\n", running_session->name);
    status = kNoDisplayStatus;
  } else if (phase == Phase::kRunning) {
    std::fprintf(stderr, "%s: the display went away; leaving\n", running_session->name);
    phase = Phase::kEnded;
    status = status_with_output(running_host->leave_without_display());
    keep_last_replay(*running_session);
  }
  std::fflush(stdout);
  std::_Exit(status);
}

// Reads the window's settings into `settings`, saying on stderr what it could not read;
// returns the settings file's path (empty when there is no home folder to keep it in).
std::filesystem::path read_settings(WindowSettings& settings) {
  std::filesystem::path folder = config_folder();
  if (folder.empty()) return folder;
  std::filesystem::path path = folder / kSettingsFileName;
  SettingsRead read = load_settings(path);
  settings = read.settings;
  if (!read.problems.empty()) std::fprintf(stderr, "%s\n", describe_settings_problems(path, read.problems).c_str());
  return path;
}

}  // namespace

int run_window_session(const WindowSession& session) {
  running_session = &session;
  catch_stop_requests();
  // a folder the player named for the pictures that cannot serve is a set-up error: said at
  // once, before any window
  std::error_code error_code;
  std::filesystem::path current = std::filesystem::current_path(error_code);
  if (error_code) current = ".";
  std::optional<std::string> named = environment_variable(kPicturesVariable);
  PictureFolder pictures =
      choose_picture_folder(named ? named->c_str() : nullptr, current, installed_picture_folders());
  if (!pictures.problem.empty()) {
    std::fprintf(stderr, "%s: %s\n", session.name, pictures.problem.c_str());
    return kNoPicturesStatus;
  }
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");  // ours: the player leaves with the farewell
  {
    WindowSettings settings;
    std::filesystem::path settings_at = read_settings(settings);
    remove_left_over_files(session, settings_at);
    Trace trace(std::getenv("TRELLOQUIN_TRACE"));
    Video video;
    AudioOutput audio(&trace);
    // The window opens when the program first shows something: the greeting needs none.
    auto open_window = [&]() -> int {
      phase = Phase::kStarting;
      if (quietly([] { return SDL_Init(SDL_INIT_VIDEO); }) != 0 || invisible_driver()) {
        std::string why = SDL_WasInit(SDL_INIT_VIDEO) ? "nothing a person can see" : SDL_GetError();
        std::fprintf(stderr, "%s: no display to open a window on (%s)\n", session.name, why.c_str());
        return kNoDisplayStatus;
      }
      std::string error;
      if (Video::Failure failure = video.open(settings, &error); failure != Video::Failure::kNone) {
        bool no_window = failure == Video::Failure::kNoWindow;
        std::fprintf(stderr, "%s: %s (%s)\n", session.name,
                     no_window ? "no display to open a window on" : "the window cannot draw", error.c_str());
        return no_window ? kNoDisplayStatus : kCannotDrawStatus;
      }
      guard_display(video.window(), on_display_lost);
      if (!quietly([&] { return audio.open(&error); })) {
        std::fprintf(stderr, "%s: no sound (%s); playing silently\n", session.name, error.c_str());
      }
      SDL_StartTextInput();
      phase = Phase::kRunning;
      return 0;
    };

    // pads, plugged in now or later; where SDL has none the keyboard plays alone
    quietly([] { return SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER); });

    WindowHost host(video, audio, trace, settings, settings_at);
    if (session.recorder != nullptr) host.record(session.recorder, session.replay_folder);
    if (session.playback != nullptr) host.play_back(session.playback);
    power_on(session, host, pictures.path);
    host.start();
    running_host = &host;
    phase = Phase::kRunning;
    final_status = status_with_output(host.run([&session] { return run_program(session.arguments); }, open_window));
    phase = Phase::kEnded;
    if (!host.window_failed()) keep_last_replay(session);
    pc_power_on(PcConfig{});
    audio.close();
    if (display_window_gone()) {
      std::fflush(stdout);
      std::_Exit(final_status);
    }
  }
  SDL_Quit();
  return final_status;
}

int play_in_window(std::vector<std::string> arguments) {
  WindowSession session;
  session.arguments = std::move(arguments);
  // The DOS clock starts at the time of day, as a PC's does, to the microsecond: the
  // calibration at start-up depends on where in its second the clock stands.
  LocalTime now = local_time();
  session.clock_start_seconds = static_cast<std::uint32_t>(now.hour * 3600 + now.minute * 60 + now.second % 60);
  session.clock_start_micros = now.micros;
  MachineStart start = session;
  // the words as the program takes them apart, which is all it ever sees of its command line
  std::string tail;
  for (const std::string& word : session.arguments) tail += (tail.empty() ? "" : " ") + word;
  start.arguments = split_command_tail(tail);
  ReplayRecorder recorder(start);
  session.recorder = &recorder;
  session.replay_folder = state_folder();
  return run_window_session(session);
}

}  // namespace trelloquin
