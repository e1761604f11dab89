// Replays: a session of the program kept as text that a person can read and edit. The
// program is deterministic on emulated time, so its command line, the machine's speed, the
// time of day at start and each key with the emulated millisecond it was typed at are all
// it takes to play a session again exactly, screen for screen and byte for byte.
//
//   trelloquin replay 1          the format and its version
//   arguments c                  the program's command line (may be empty; no comment)
//   speed 40000                  clock readings in an emulated second
//   clock 11:59:59.250000        the time of day at start, to the microsecond
//   2100 Space                   the keys, as key script lines, in order of time;
//   4512 3                       "Leave" is the player leaving as closing the window does
//   end 61234                    the first millisecond not recorded: playback stops there
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/key_script.h"
#include "frontend/machine_start.h"

namespace trelloquin {

constexpr int kReplayVersion = 1;

// Its arguments are as the program splits its command tail (no blanks). Played in any host
// as power_on(replay, ...) with a KeyFeed of its keys, stopping at end_ms.
struct Replay : MachineStart {
  std::vector<ScriptedKey> keys;  // in order of time
  std::uint64_t end_ms = 0;  // the first millisecond not recorded
};

// The replay as its text, lines ending in LF.
std::string format_replay(const Replay& replay);

// Reads a replay. On error returns false and says why in one line that names the line at
// fault ("line 7: ..."); a replay without its end line is taken as cut short.
bool parse_replay(std::string_view text, Replay& replay, std::string* error);

// "HH:MM:SS" or "HH:MM:SS.ffffff" (one to six digits of fraction) as seconds and
// microseconds of the day; false when it is no time of day.
bool parse_time_of_day(std::string_view text, std::uint32_t& seconds, std::uint32_t& micros);
std::string format_time_of_day(std::uint32_t seconds, std::uint32_t micros);

// A replay made while its session runs: the program's thread adds the keys as the PC takes
// them, and another thread may take the replay so far at any moment.
class ReplayRecorder {
 public:
  explicit ReplayRecorder(const MachineStart& start);
  void key(std::uint64_t ms, KeyStroke key);
  void leave(std::uint64_t ms);  // the player left (closed the window, a signal, ...)
  void reached(std::uint64_t ms) { reached_.store(ms, std::memory_order_relaxed); }  // the program's time
  Replay so_far() const;  // ends after the last millisecond the program reached

 private:
  mutable std::mutex mutex_;
  Replay replay_;
  std::atomic<std::uint64_t> reached_{0};
};

// The window keeps replays in the user's state folder (state_folder in system.h).
constexpr const char* kLastReplayName = "last.replay";  // the last session's, always kept

}  // namespace trelloquin
