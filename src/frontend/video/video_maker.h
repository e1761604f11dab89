// A replay made into a video: the session runs again on the headless machine, and every
// frame's picture (the display at 4:3 with the window's sharp scaling) and the speaker's
// sound (through the window's renderer, at its default volume) go to a MediaWriter.
//
// Frame n shows the display as it stood at emulated millisecond floor(n * 1000 / 60); the
// sound runs on the same clock, 800 samples a frame, so picture and sound stay in step.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "frontend/replay.h"
#include "frontend/video/media_writer.h"
#include "platform/pc.h"

namespace trelloquin {

constexpr int kDefaultVideoHeight = 1080;
constexpr int kMinVideoHeight = 120;
constexpr int kMaxVideoHeight = 4320;

// The emulated millisecond that frame n shows.
constexpr std::uint64_t frame_ms(std::uint64_t n) { return n * 1000 / kVideoFrameRate; }
// The number of frames that show a millisecond before `ms`: the first frame from `ms` on.
constexpr std::uint64_t frames_before(std::uint64_t ms) { return (ms * kVideoFrameRate + 999) / 1000; }
// The video's width for its height: 4:3, even.
constexpr int video_width(int height) { return height * 4 / 3 / 2 * 2; }
// Where emulated time t falls on the sound's sample clock (before the renderer's delay).
double sound_position(EmuTime t);

// The frames [first, end) of a replay's video: all of them, or those whose millisecond is in
// [from, to). False, with one line in *error, when the cut holds no frame.
struct FrameRange {
  std::uint64_t first = 0;
  std::uint64_t end = 0;
};
bool frame_range(const Replay& replay, std::optional<std::uint64_t> from_ms, std::optional<std::uint64_t> to_ms,
                 FrameRange& range, std::string* error);

struct VideoJob {
  Replay replay;
  std::filesystem::path pictures = ".";  // the game's pictures
  int height = kDefaultVideoHeight;
  FrameRange frames;
  // Told now and then how many frames are done (of frames.end - frames.first).
  std::function<void(std::uint64_t)> progress;
  std::function<bool()> stop;  // asked now and then: true stops the making
};

// Runs the replay and writes its frames and sound through `writer` (open, at the job's
// size), then finishes the file. On failure returns false and says why in *error.
bool make_video(const VideoJob& job, MediaWriter& writer, std::string* error);

}  // namespace trelloquin
