// What the window's keys save as files: screenshots (F12) and the replay so far (F7), under
// dated names; each says in one line on stderr where it went, or why it could not. They are
// written on a thread of their own, in the order asked for: the window's thread (and the
// keys it takes) never waits for a picture to be encoded or a file to reach the disk.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <mutex>
#include <thread>

#include "frontend/replay.h"
#include "platform/screen.h"

namespace trelloquin {

class WindowFiles {
 public:
  WindowFiles() = default;
  ~WindowFiles() { finish(); }
  WindowFiles(const WindowFiles&) = delete;
  WindowFiles& operator=(const WindowFiles&) = delete;

  // The display as the window shows it (never the note), enlarged to 4:3 by whole factors,
  // as trelloquin-YYYYMMDD-HHMMSS.png in the current folder, dated now; `ms` is the emulated
  // millisecond it shows.
  void save_screenshot(const Picture& picture, std::uint64_t ms);
  // `replay` as trelloquin-YYYYMMDD-HHMMSS.replay in `folder` (beside the last session's),
  // dated now; an empty folder is the user having no home folder to keep it in.
  void save_replay_copy(const Replay& replay, const std::filesystem::path& folder);
  // Writes every file asked for so far; the session ends.
  void finish();

 private:
  void add(std::function<void()> job);
  void work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;  // waiting, in order
  bool ending_ = false;
  std::thread thread_;  // started with the first file
};

}  // namespace trelloquin
