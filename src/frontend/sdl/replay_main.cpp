// trelloquin-replay FILE: shows a replay in the window at its real pace, as it was played,
// with the window's own keys (fullscreen, screenshot, volume); the player's other keys play
// no part, and Esc or closing the window ends the playback. Exit status: the program's
// own when the replay plays to its end; 0 when the viewer ends it; 2 for a replay that
// cannot be read (one line on stderr); 69 and 70 as the game's.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <string>

#include "frontend/replay.h"
#include "frontend/path_text.h"
#include "frontend/sdl/window_session.h"
#include "frontend/whole_file.h"
#include "trelloquin_version.h"

using namespace trelloquin;

namespace {

constexpr int kUsageStatus = 2;
constexpr std::size_t kMaxReplayBytes = 16u << 20;

// The replay that the command line names; false, with one line on stderr, when there is none.
bool read_replay(int argc, char** argv, Replay& replay, int& status) {
  CLI::App app{"Shows a Trelloquin replay in the window, at its real pace.", "trelloquin-replay"};
  std::string file;
  app.add_option("FILE", file, "the replay (the last session's is ~/.local/state/trelloquin/last.replay)")->required();
  app.footer("Esc or closing the window ends the playback; F11 fullscreen, F12 screenshot, F8-F10 sound.");
  app.set_version_flag("--version", std::string("trelloquin-replay ") + TRELLOQUIN_VERSION,
                       "the replay window's version");
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::fputs(app.help().c_str(), stdout);
    status = 0;
    return false;
  } catch (const CLI::CallForVersion& version) {
    std::printf("%s\n", version.what());
    status = 0;
    return false;
  } catch (const CLI::ParseError& error) {
    std::fprintf(stderr, "trelloquin-replay: %s (trelloquin-replay --help)\n", error.what());
    status = kUsageStatus;
    return false;
  }
  std::string text, error;
  if (!read_whole_file(path_from_text(file), kMaxReplayBytes, &text, &error) || !parse_replay(text, replay, &error)) {
    std::fprintf(stderr, "trelloquin-replay: %s: %s\n", file.c_str(), error.c_str());
    status = kUsageStatus;
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Replay replay;
  int status = 0;
  if (!read_replay(argc, argv, replay, status)) return status;
  WindowSession session;
  session.name = "trelloquin-replay";
  static_cast<MachineStart&>(session) = replay;
  session.playback = &replay;
  return run_window_session(session);
}
