// WindowFiles: each file made whole in memory, then given to the file writer under a dated
// name that no other game has taken.
#include "frontend/sdl/window_files.h"

#include <cstdio>
#include <string>
#include <utility>

#include "frontend/file_writer.h"
#include "frontend/path_text.h"
#include "frontend/picture_geometry.h"
#include "frontend/png_image.h"
#include "frontend/system.h"

namespace trelloquin {

namespace {

// The check in save_screenshot counts the job being written too, since work removes a job from
// jobs_ only after it has run.
constexpr std::size_t kMostWaiting = 16;  // screenshots asked for faster than they are written

// trelloquin-YYYYMMDD-HHMMSS, the local time now
std::string dated_base() {
  std::string base = "trelloquin-";  // appended: gcc 12 warns wrongly of overlap for "literal" + string
  return base.append(date_stamp(local_time()));
}

void write_screenshot(const Picture& picture, std::uint64_t ms, const std::string& base) {
  ShotSize size = screenshot_size(picture.width, picture.height);
  Picture shot = scale_picture(picture, size.width, size.height);
  std::string bytes, error;
  std::filesystem::path written;
  // If encoding fails the file is never written, and the error printed is the encoder's.
  if (encode_png(shot, &bytes, &error) && write_dated_file("", base, ".png", bytes, &written, &error)) {
    std::fprintf(stderr, "trelloquin: screenshot saved as %s (the display at emulated millisecond %llu)\n",
                 path_text(written).c_str(), static_cast<unsigned long long>(ms));
  } else {
    std::fprintf(stderr, "trelloquin: cannot save a screenshot: %s\n", error.c_str());
  }
}

void write_replay_copy(const std::string& text, const std::filesystem::path& folder, const std::string& base) {
  std::filesystem::path written;
  std::string error;
  if (write_dated_file(folder, base, ".replay", text, &written, &error)) {
    std::fprintf(stderr, "trelloquin: replay saved as %s\n", path_text(written).c_str());
  } else {
    std::fprintf(stderr, "trelloquin: cannot save the replay: %s\n", error.c_str());
  }
}

}  // namespace

void WindowFiles::save_screenshot(const Picture& picture, std::uint64_t ms) {
  if (picture.width == 0) return;
  {
    // This lock is released before add is called, because add takes the same mutex and std::mutex
    // is not recursive.
    std::lock_guard<std::mutex> lock(mutex_);
    if (jobs_.size() >= kMostWaiting) {
      std::fprintf(stderr, "trelloquin: cannot save a screenshot: %s are still being saved\n",
                   std::to_string(jobs_.size()).c_str());
      return;
    }
  }
  // The picture is copied into the job and the name is dated now, so the file shows and is named
  // for the moment of the key, even after the window's thread draws on.
  add([picture, ms, base = dated_base()] { write_screenshot(picture, ms, base); });
}

void WindowFiles::save_replay_copy(const Replay& replay, const std::filesystem::path& folder) {
  if (folder.empty()) {
    std::fprintf(stderr, "trelloquin: no home folder to keep a replay in\n");
    return;
  }
  // The replay is formatted here, on the caller's thread, so the copy holds the keys up to the
  // press and not up to the write.
  add([text = format_replay(replay), folder, base = dated_base()] { write_replay_copy(text, folder, base); });
}

void WindowFiles::add(std::function<void()> job) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Once finish has run, new files are dropped without a word.
    if (ending_) return;
    jobs_.push_back(std::move(job));
    // The thread is started under the lock, so only one worker is ever made.
    if (!thread_.joinable()) thread_ = std::thread([this] { work(); });
  }
  wake_.notify_one();
}

void WindowFiles::work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_.wait(lock, [this] { return ending_ || !jobs_.empty(); });
    // The wait ended with no jobs, so ending_ is set.
    if (jobs_.empty()) return;  // ending, and nothing left to write
    std::function<void()> job = std::move(jobs_.front());
    // Unlocked while writing, so add never waits for a file.
    lock.unlock();
    job();
    lock.lock();
    jobs_.pop_front();
  }
}

void WindowFiles::finish() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ending_ = true;
  }
  wake_.notify_one();
  // The worker returns only with the queue empty, so every job is written before the join; a
  // second call finds nothing joinable.
  if (thread_.joinable()) thread_.join();
}

}  // namespace trelloquin
