// The window's video key (F6): the session so far made into a video beside the screenshots
// (trelloquin-YYYYMMDD-HHMMSS.mp4 in the current folder) by trelloquin-video, in the
// background and at a lower priority, from the replay so far handed over in a temporary
// file. One line on stderr names the video when it is made, or says why not (trelloquin-video
// not installed, its own reason). The window's thread never waits for it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "frontend/replay.h"

namespace trelloquin {

class WindowVideos {
 public:
  static constexpr const char* kMaker = "trelloquin-video";
  static constexpr int kNiceness = 10;  // how much lower than the game the maker runs

  WindowVideos() = default;
  ~WindowVideos() { finish(); }
  WindowVideos(const WindowVideos&) = delete;
  WindowVideos& operator=(const WindowVideos&) = delete;

  // Starts making a video of `replay`.
  void save(const Replay& replay);
  // Waits for the videos still being made (saying so first): the session ends.
  void finish();

 private:
  std::mutex mutex_;
  std::vector<std::thread> makers_;
  std::vector<std::filesystem::path> being_made_;
  bool ending_ = false;
};

}  // namespace trelloquin
