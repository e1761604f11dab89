// FrameHandOver: the rows that changed, copied across under a lock.
#include "frontend/sdl/frame_handover.h"

#include <algorithm>
#include <cstring>

namespace trelloquin {

namespace {

// Copies the marked rows of `from` into `to` (all of them when the sizes differ), and
// adds the marks to `to_rows`.
void copy_rows(const Picture& from, const Video::RowMarks& from_rows, Picture& to, Video::RowMarks& to_rows) {
  to_rows.resize(static_cast<std::size_t>(from.height), 0);
  if (to.width != from.width || to.height != from.height) {
    to = from;
    std::fill(to_rows.begin(), to_rows.end(), 1);
    return;
  }
  std::size_t bytes = static_cast<std::size_t>(from.width) * 3;
  for (std::size_t row = 0; row < from_rows.size(); ++row) {
    if (!from_rows[row]) continue;
    std::memcpy(&to.rgb[row * bytes], &from.rgb[row * bytes], bytes);
    to_rows[row] = 1;
  }
}

}  // namespace

void FrameHandOver::start(Clock::duration refresh) {
  refresh_ = refresh;
  next_frame_ = Clock::now();
}

void FrameHandOver::offer(EmuTime now, Clock::time_point real) {
  if (!display_.moved(now)) return;
  if (!at_once_ && real < next_frame_ - frame_slack_) return;
  if (!display_.look(now)) return;
  at_once_ = false;
  // the next frame one refresh on; after a long quiet spell, the next change shows at once
  next_frame_ = std::max(next_frame_ + refresh_, real);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    copy_rows(display_.picture(), display_.changed(), frame_, frame_rows_);
    waiting_ = true;
    frame_time_ = now;
    frame_ms_ = pc_milliseconds(now);
  }
  handed_over_();
}

bool FrameHandOver::take(Picture& picture, Video::RowMarks& rows, EmuTime& time, std::uint64_t& ms) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!waiting_) return false;
  std::fill(rows.begin(), rows.end(), 0);
  copy_rows(frame_, frame_rows_, picture, rows);
  std::fill(frame_rows_.begin(), frame_rows_.end(), 0);
  waiting_ = false;
  time = frame_time_;
  ms = frame_ms_;
  return true;
}

}  // namespace trelloquin
