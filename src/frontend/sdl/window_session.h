// One session of the program in the window, as the game (recorded as a replay) or as the
// replay window (a replay shown instead of the player's keys).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "frontend/machine_start.h"
#include "frontend/replay.h"
#include "platform/pc.h"

namespace trelloquin {

struct WindowSession : MachineStart {
  const char* name = "trelloquin";  // how its lines on stderr begin
  ReplayRecorder* recorder = nullptr;  // keeps the session's replay, when given
  std::filesystem::path replay_folder;  // where the replays are kept; none when empty
  const Replay* playback = nullptr;  // a replay to show instead of a game
};

// Runs the session; its exit status: the program's own; 69 when there is no display to open
// a window on; 70 when the window cannot draw. A recorded session's replay is kept in the
// replay folder as last.replay, however the session ends.
int run_window_session(const WindowSession& session);

// The game as `trelloquin` plays it: `arguments` as its command line, the DOS clock started at
// the time of day, the session kept as a replay in the state folder. The program's status.
int play_in_window(std::vector<std::string> arguments);

}  // namespace trelloquin
