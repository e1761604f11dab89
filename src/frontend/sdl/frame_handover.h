// The display handed from the program's thread to the window's. The program's thread follows
// the display (DisplayFollower) and hands over the rows that look different: at once after a
// key, else at most once a refresh, in bursts as the program runs ahead of real time. The window's thread takes
// what was handed over whenever it comes round to it; neither waits for the other.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>

#include "frontend/display_follower.h"
#include "frontend/pacer.h"
#include "frontend/sdl/video.h"
#include "platform/pc.h"
#include "platform/screen.h"

namespace trelloquin {

class FrameHandOver {
 public:
  using Clock = Pacer::Clock;

  // `frame_slack`: how much earlier than its time a frame may go, to go with a burst.
  // `handed_over` is called on the program's thread after each frame handed over.
  FrameHandOver(Clock::duration frame_slack, std::function<void()> handed_over)
      : frame_slack_(frame_slack), handed_over_(std::move(handed_over)) {}

  // The program's thread
  // The first frame is due now, and one each `refresh` after it.
  void start(Clock::duration refresh);
  // A key reached the program: the next change to the display is shown at once.
  void key_typed() { at_once_ = true; }
  // Hands over what changed of the display at emulated time `now` (real time `real`) when
  // a frame is due.
  void offer(EmuTime now, Clock::time_point real);

  // The window's thread
  // Takes the frame handed over since the last call into `picture`, marking in `rows` the
  // rows that changed (the others unmarked); false, and nothing changed, when there is none.
  // `time` and `ms` tell the emulated moment the frame shows.
  bool take(Picture& picture, Video::RowMarks& rows, EmuTime& time, std::uint64_t& ms);

 private:
  const Clock::duration frame_slack_;
  const std::function<void()> handed_over_;

  // the program's thread
  Clock::duration refresh_{};
  Clock::time_point next_frame_{};
  bool at_once_ = false;
  DisplayFollower display_;  // as last handed over

  // between the threads, under mutex_
  std::mutex mutex_;
  Picture frame_;  // the display as last handed over
  Video::RowMarks frame_rows_;  // its rows that changed since the window took it
  bool waiting_ = false;
  EmuTime frame_time_ = 0;
  std::uint64_t frame_ms_ = 0;  // the emulated millisecond of frame_
};

}  // namespace trelloquin
