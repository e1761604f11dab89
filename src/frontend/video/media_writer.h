// A video file written through the FFmpeg libraries: pictures at 60 frames a second and
// mono sound at 48 kHz, in the container and codecs that the kind of file asks for:
//   .mp4   H.264 and AAC, what phones and web sites play
//   .webm  VP9 and Opus
//   .mkv   FFV1 and FLAC, both lossless (the picture kept as RGB, the sound as 16 bits)
// The picture is drawn straight into the writer's own buffer, 0x00RRGGBB a pixel; a frame
// that did not change since the last is handed on again without being converted again, and
// of one that did, only the rows drawn again are converted.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace trelloquin {

class FileWriter;

enum class VideoKind { kMp4, kWebm, kMkv };

// The kind of video a file name asks for, by its extension in any letter case.
std::optional<VideoKind> video_kind_of(const std::filesystem::path& file);

constexpr int kVideoFrameRate = 60;
constexpr int kVideoSampleRate = 48000;
constexpr int kSamplesPerFrame = kVideoSampleRate / kVideoFrameRate;

// A sound sample (1 full scale) as a 16-bit one, as the lossless track keeps it.
std::int16_t sample_to_16_bits(float sample);

class MediaWriter {
 public:
  MediaWriter();
  MediaWriter(const MediaWriter&) = delete;
  MediaWriter& operator=(const MediaWriter&) = delete;
  ~MediaWriter();

  // Starts a video of `kind` at width x height (even sizes) into `file` (which stays the
  // caller's, to keep or to drop). On failure returns false and says why in *error.
  bool open(FileWriter& file, VideoKind kind, int width, int height, std::string* error);

  // The next frame's picture: rows of `width` 0x00RRGGBB pixels, holding the last frame's
  // until they are drawn again. Call begin_frame before drawing into it.
  void begin_frame();
  std::uint32_t* row(int y);
  // The frame is drawn: `drawn` marks (one mark a row) the rows drawn since the last frame,
  // none when nothing changed.
  bool end_frame(const std::vector<std::uint8_t>& drawn, std::string* error);

  // Sound for the frames so far, in order: `count` samples, 1 full scale.
  bool add_sound(const float* samples, int count, std::string* error);

  // Flushes the codecs and closes the container (all the frames' sound must have come).
  bool finish(std::string* error);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace trelloquin
