// What the window's keys save as files: screenshots (F12) and the replay so far (F7), under
// dated names; each says in one line on stderr where it went, or why it could not.
#pragma once

#include <cstdint>
#include <filesystem>

#include "frontend/replay.h"
#include "platform/screen.h"

namespace trelloquin {

// The display as the window shows it (never the note), enlarged to 4:3 by whole factors,
// as trelloquin-YYYYMMDD-HHMMSS.png in the current folder; `ms` is the emulated
// millisecond it shows.
void save_screenshot(const Picture& picture, std::uint64_t ms);

// `replay` as trelloquin-YYYYMMDD-HHMMSS.replay in `folder` (beside the last session's);
// an empty folder is the user having no home folder to keep it in.
void save_replay_copy(const Replay& replay, const std::filesystem::path& folder);

}  // namespace trelloquin
