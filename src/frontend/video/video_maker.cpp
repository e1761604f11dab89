// make_video: the headless machine shoots every frame's moment; at each, only the display
// rows that the PC stamped as changed are drawn again and scaled again, and a frame where
// nothing changed is handed on as it was. The sound is rendered as far as the speaker's
// changes are known: a change can only come after the machine's present time.
#include "frontend/video/video_maker.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "frontend/audio_renderer.h"
#include "frontend/display_follower.h"
#include "frontend/headless/headless.h"
#include "frontend/sdl/sharp_scale.h"
#include "platform/screen.h"

namespace trelloquin {

namespace {

// The speaker's sound, rendered from the start and handed on from the clip's first sample.
class SoundTrack {
 public:
  SoundTrack(std::int64_t first, std::int64_t end) : first_(first), end_(end) {}

  void change(EmuTime t, bool on, std::uint32_t divisor) {
    double frequency = on && divisor > 0 ? static_cast<double>(kTimerHz) / divisor : 0;
    renderer_.schedule(sound_position(t) - AudioRenderer::kDelay, on, frequency);
  }

  // Renders up to sample `to` (not past the clip's end), into the writer.
  bool render_to(std::int64_t to, MediaWriter& writer, std::string* error) {
    to = std::min(to, end_);
    while (renderer_.position() < to) {
      std::int64_t at = renderer_.position();
      auto count = static_cast<int>(std::min<std::int64_t>(to - at, kBlock));
      block_.resize(static_cast<std::size_t>(count));
      renderer_.render(block_.data(), count);
      std::int64_t skip = std::clamp<std::int64_t>(first_ - at, 0, count);
      if (skip < count && !writer.add_sound(block_.data() + skip, static_cast<int>(count - skip), error)) return false;
    }
    return true;
  }

 private:
  static constexpr int kBlock = 4096;
  AudioRenderer renderer_{kVideoSampleRate};  // at the window's default volume
  std::int64_t first_, end_;
  std::vector<float> block_;
};

}  // namespace

double sound_position(EmuTime t) {
  return static_cast<double>(t) * kVideoSampleRate / static_cast<double>(pc_cycles_per_second());
}

bool frame_range(const Replay& replay, std::optional<std::uint64_t> from_ms, std::optional<std::uint64_t> to_ms,
                 FrameRange& range, std::string* error) {
  if (from_ms && to_ms && *from_ms >= *to_ms) {
    *error = "--from must come before --to";
    return false;
  }
  std::uint64_t from = from_ms.value_or(0);
  std::uint64_t to = std::min(to_ms.value_or(replay.end_ms), replay.end_ms);
  if (replay.end_ms == 0) {
    *error = "the replay holds no time to show";
    return false;
  }
  if (from >= replay.end_ms) {
    *error = "--from " + std::to_string(from) + " is past the replay's end at " + std::to_string(replay.end_ms) + " ms";
    return false;
  }
  range.first = frames_before(from);
  range.end = frames_before(to);
  if (range.first >= range.end) {
    *error = "no frame falls between --from and --to (one comes every 1000/60 ms)";
    return false;
  }
  return true;
}

bool make_video(const VideoJob& job, MediaWriter& writer, std::string* error) {
  const FrameRange& frames = job.frames;
  const int height = job.height, width = video_width(job.height);
  HeadlessConfig config;
  config.directory = job.pictures;
  static_cast<MachineStart&>(config) = job.replay;
  config.keys = job.replay.keys;
  for (std::uint64_t n = frames.first; n < frames.end; ++n) config.shot_times_ms.push_back(frame_ms(n));
  // run on until the speaker's changes for the last frame's sound are all known
  std::int64_t first_sample = static_cast<std::int64_t>(frames.first) * kSamplesPerFrame;
  std::int64_t end_sample = static_cast<std::int64_t>(frames.end) * kSamplesPerFrame;
  std::uint64_t sound_end_ms =
      static_cast<std::uint64_t>(end_sample + AudioRenderer::kDelay) * 1000 / kVideoSampleRate + 2;
  config.until_ms = std::min(job.replay.end_ms, sound_end_ms);

  DisplayFollower display;
  SharpScaler scaler;
  SoundTrack sound(first_sample, end_sample);
  RowMarks all_rows(kPictureRows, 1), touched;
  bool failed = false;
  std::uint64_t done = 0;
  auto fail = [&] {
    failed = true;
    throw MachineHalt{kHaltStatus};
  };
  config.speaker_observer = [&](EmuTime t, bool on, std::uint32_t divisor) { sound.change(t, on, divisor); };
  config.shot_observer = [&](std::size_t, EmuTime now) {
    if (failed) return;  // the shots left at the end of a run that was stopped
    if (job.stop && job.stop()) {
      *error = "stopped";
      fail();
    }
    bool changed = display.look(now);
    const Picture& picture = display.picture();
    bool resized = scaler.configure(picture.width, picture.height, width, height);  // all rows again
    changed = changed || resized;
    if (changed) {
      scaler.update(picture, resized ? all_rows : display.changed(), touched);
      writer.begin_frame();
      for (int y = 0; y < height; ++y) {
        if (touched[static_cast<std::size_t>(y)]) scaler.row(y, writer.row(y));
      }
    } else {
      touched.assign(static_cast<std::size_t>(height), 0);
    }
    if (!writer.end_frame(touched, error)) fail();
    // the speaker cannot change before now: the sound so far is settled
    auto settled = static_cast<std::int64_t>(std::floor(sound_position(now))) - AudioRenderer::kDelay;
    if (!sound.render_to(settled, writer, error)) fail();
    if (job.progress && ++done % 30 == 0) job.progress(done);
  };
  run_headless(config);
  if (failed) return false;
  if (!sound.render_to(end_sample, writer, error) || !writer.finish(error)) return false;
  if (job.progress) job.progress(frames.end - frames.first);
  return true;
}

}  // namespace trelloquin
