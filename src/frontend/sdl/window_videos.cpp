// WindowVideos: a thread for each video, which writes the replay so far to a temporary
// file, runs trelloquin-video on it and waits, then removes the replay and says how it went.
#include "frontend/sdl/window_videos.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "frontend/file_writer.h"
#include "frontend/helper_program.h"
#include "frontend/path_text.h"
#include "frontend/system.h"

namespace trelloquin {

namespace {

constexpr int kMostDatedNames = 99;

// trelloquin-YYYYMMDD-HHMMSS, the local time now
std::string dated_base() {
  std::string base = "trelloquin-";  // appended: gcc 12 warns wrongly of overlap for "literal" + string
  return base.append(date_stamp(local_time()));
}

// The maker's reason, without its name before it: the last line it wrote.
std::string reason(const std::string& err) {
  std::string text = err;
  while (!text.empty() && text.back() == '\n') text.pop_back();
  std::size_t line = text.rfind('\n');
  if (line != std::string::npos) text = text.substr(line + 1);
  std::string prefix = std::string(WindowVideos::kMaker) + ": ";
  if (text.rfind(prefix, 0) == 0) text = text.substr(prefix.size());
  return text.empty() ? "it ended without saying why" : text;
}

void make(const std::filesystem::path& maker, const std::string& replay, const std::filesystem::path& video,
          const std::string& base) {
  // the replay in the temporary folder, under a name of its own
  std::error_code ignored;
  FileWriter file(std::filesystem::temp_directory_path(ignored));
  if (!file.write(replay) || !file.keep_dated(base, ".replay")) {
    std::fprintf(stderr, "trelloquin: cannot save a video: %s\n", file.error().c_str());
    return;
  }
  HelperOutcome outcome =
      run_helper_program(maker, {path_text(file.path()), path_text(video)}, WindowVideos::kNiceness);
  std::filesystem::remove(file.path(), ignored);
  if (outcome.status == 0) {
    std::fprintf(stderr, "trelloquin: video saved as %s\n", path_text(video).c_str());
  } else {
    std::fprintf(stderr, "trelloquin: cannot save a video: %s\n", reason(outcome.err).c_str());
  }
}

}  // namespace

void WindowVideos::save(const Replay& replay) {
  std::filesystem::path maker = find_helper_program(kMaker);
  if (maker.empty()) {
    std::fprintf(stderr, "trelloquin: cannot save a video: %s is not installed\n", kMaker);
    return;
  }
  std::string base = dated_base();
  std::lock_guard<std::mutex> lock(mutex_);
  if (ending_) return;
  // trelloquin-YYYYMMDD-HHMMSS.mp4 in the current folder; -2 and on when the name is taken,
  // or is being made already
  std::filesystem::path video;
  std::error_code error;
  for (int number = 1; number <= kMostDatedNames; ++number) {
    video = dated_name(base, number, ".mp4");
    bool taken = std::filesystem::exists(video, error) ||
                 std::find(being_made_.begin(), being_made_.end(), video) != being_made_.end();
    if (!taken) break;
  }
  being_made_.push_back(video);
  makers_.emplace_back([this, maker, text = format_replay(replay), video, base] {
    make(maker, text, video, base);
    std::lock_guard<std::mutex> done(mutex_);
    being_made_.erase(std::find(being_made_.begin(), being_made_.end(), video));
  });
}

void WindowVideos::finish() {
  std::vector<std::thread> makers;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
    for (const std::filesystem::path& video : being_made_) {
      std::fprintf(stderr, "trelloquin: finishing the video %s before leaving\n", path_text(video).c_str());
    }
    makers.swap(makers_);
  }
  for (std::thread& maker : makers) maker.join();
}

}  // namespace trelloquin
