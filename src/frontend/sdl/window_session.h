// One session of the program in the window, as the game (recorded as a replay) or as the
// replay window (a replay shown instead of the player's keys).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "frontend/replay.h"
#include "platform/pc.h"

namespace trelloquin {

struct WindowSession {
  const char* name = "trelloquin";  // how its lines on stderr begin
  std::vector<std::string> arguments;  // the program's command line
  std::uint32_t readings_per_second = kDefaultReadingsPerSecond;
  std::uint32_t clock_start_seconds = 12 * 3600;
  std::uint32_t clock_start_micros = 0;
  ReplayRecorder* recorder = nullptr;  // keeps the session's replay, when given
  std::filesystem::path replay_folder;  // where the replays are kept; none when empty
  const Replay* playback = nullptr;  // a replay to show instead of a game
};

// Runs the session; its exit status: the program's own; 69 when there is no display to open
// a window on; 70 when the window cannot draw. A recorded session's replay is kept in the
// replay folder as last.replay, however the session ends.
int run_window_session(const WindowSession& session);

}  // namespace trelloquin
