// MediaWriter: one video stream and one sound stream through libavcodec, muxed by
// libavformat into a file the caller's FileWriter makes (so that the video takes its name
// only once it is whole). Write errors keep the file's own reason ("No space left on
// device"), not the libraries' general one.
#include "frontend/video/media_writer.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string_view>
#include <vector>

#include "frontend/file_writer.h"
#include "frontend/video/yuv_rows.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/opt.h>
}

namespace trelloquin {

namespace {

constexpr int kIoBufferBytes = 1 << 16;
constexpr int kKeyframeEvery = 5 * kVideoFrameRate;  // frames: where a player can seek to

std::string av_message(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return text;
}

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return text;
}

}  // namespace

std::optional<VideoKind> video_kind_of(const std::filesystem::path& file) {
  std::string extension = lower(file.extension().string());
  if (extension == ".mp4") return VideoKind::kMp4;
  if (extension == ".webm") return VideoKind::kWebm;
  if (extension == ".mkv") return VideoKind::kMkv;
  return std::nullopt;
}

std::int16_t sample_to_16_bits(float sample) {
  return static_cast<std::int16_t>(std::lrint(std::clamp(sample, -1.0f, 1.0f) * 32767.0f));
}

struct MediaWriter::State {
  VideoKind kind = VideoKind::kMkv;
  FileWriter* file = nullptr;
  std::uint64_t position = 0;  // where the next write goes
  bool write_failed = false;
  AVFormatContext* format = nullptr;
  AVIOContext* io = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  AVStream* video_stream = nullptr;
  AVStream* audio_stream = nullptr;
  AVFrame* picture = nullptr;  // 0x00RRGGBB, drawn into
  AVFrame* coded = nullptr;  // as the video codec takes it (the picture itself when lossless)
  bool to_yuv = false;  // `coded` is the picture in Y, Cb and Cr, converted where it changed
  AVPacket* packet = nullptr;
  // A codec that codes every frame on its own codes a picture the same every time: the last
  // frame's packet, written again for a frame that did not change, once every frame so far
  // has come out as a packet (FFV1 says it may hold frames back, for the statistics of a
  // first pass; it holds none).
  bool repeat_packets = false;
  AVPacket* last_packet = nullptr;
  std::int64_t video_packets = 0;
  AVAudioFifo* waiting = nullptr;  // float samples short of a whole sound frame
  AVFrame* sound = nullptr;
  int sound_frame = 1024;  // samples a sound frame
  std::vector<float> block;
  std::int64_t frames = 0;
  std::int64_t samples = 0;
  bool header_written = false;

  ~State() {
    if (coded != picture) av_frame_free(&coded);
    av_frame_free(&picture);
    av_frame_free(&sound);
    av_packet_free(&packet);
    av_packet_free(&last_packet);
    if (waiting != nullptr) av_audio_fifo_free(waiting);
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    if (format != nullptr) avformat_free_context(format);
    if (io != nullptr) {
      av_freep(&io->buffer);
      avio_context_free(&io);
    }
  }

  std::string failure(int code) const { return write_failed ? file->error() : av_message(code); }

#if LIBAVFORMAT_VERSION_MAJOR >= 61
  static int write(void* opaque, const std::uint8_t* data, int size){
#else
  static int write(void* opaque, std::uint8_t* data, int size) {
#endif
      auto* self = static_cast<State*>(opaque);
  if (!self->file->write(std::string_view(reinterpret_cast<const char*>(data), static_cast<std::size_t>(size)))) {
    self->write_failed = true;
    return AVERROR(EIO);
  }
  self->position += static_cast<std::uint64_t>(size);
  return size;
}

static std::int64_t
seek(void* opaque, std::int64_t offset, int whence) {
  auto* self = static_cast<State*>(opaque);
  auto size = static_cast<std::int64_t>(self->file->size());
  if (whence & AVSEEK_SIZE) return size;
  std::int64_t to = offset;
  switch (whence & ~AVSEEK_FORCE) {
    case SEEK_CUR: to += static_cast<std::int64_t>(self->position); break;
    case SEEK_END: to += size; break;
    default: break;
  }
  if (to < 0) return AVERROR(EINVAL);
  if (!self->file->seek(static_cast<std::uint64_t>(to))) {
    self->write_failed = true;
    return AVERROR(EIO);
  }
  self->position = static_cast<std::uint64_t>(to);
  return to;
}

// Every packet the codec has ready, into the file.
bool drain(AVCodecContext* codec, AVStream* stream, std::string* error) {
  for (;;) {
    int code = avcodec_receive_packet(codec, packet);
    if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return true;
    if (code < 0) {
      *error = "cannot encode: " + av_message(code);
      return false;
    }
    if (codec == video) ++video_packets;
    if (codec == video && repeat_packets) {
      av_packet_unref(last_packet);
      if ((code = av_packet_ref(last_packet, packet)) < 0) {
        *error = av_message(code);
        return false;
      }
    }
    if (!write_packet(codec, stream, error)) return false;
  }
}

// `packet` (its times in the codec's time base) into the file.
bool write_packet(AVCodecContext* codec, AVStream* stream, std::string* error) {
  av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
  packet->stream_index = stream->index;
  int code = av_interleaved_write_frame(format, packet);
  if (code < 0) {
    *error = failure(code);
    return false;
  }
  return true;
}

// The last frame again at the next frame's time.
bool repeat_frame(std::string* error) {
  int code = av_packet_ref(packet, last_packet);
  if (code < 0) {
    *error = av_message(code);
    return false;
  }
  packet->pts = packet->dts = frames++;
  packet->duration = 1;
  ++video_packets;
  return write_packet(video, video_stream, error);
}

bool send(AVCodecContext* codec, AVStream* stream, const AVFrame* frame, std::string* error) {
  int code = avcodec_send_frame(codec, frame);
  if (code < 0) {
    *error = "cannot encode: " + av_message(code);
    return false;
  }
  return drain(codec, stream, error);
}

// The picture's rows drawn since the last frame into `coded`, two rows at a time (a row of
// Cb and Cr serves two). A scaled picture repeats rows: a pair the same as the pair above it
// is copied from what that pair became, not converted again.
void convert(const std::vector<std::uint8_t>& drawn) {
  const int width = picture->width, height = picture->height;
  auto rgb = [&](int y) {
    return reinterpret_cast<const std::uint32_t*>(picture->data[0] +
                                                  static_cast<std::ptrdiff_t>(y) * picture->linesize[0]);
  };
  auto plane = [&](int index, int y) {
    return coded->data[index] + static_cast<std::ptrdiff_t>(y) * coded->linesize[index];
  };
  const std::size_t row_bytes = static_cast<std::size_t>(width) * 4;
  for (int y = 0; y < height; y += 2) {
    if (!drawn[static_cast<std::size_t>(y)] && !drawn[static_cast<std::size_t>(y) + 1]) continue;
    if (y >= 2 && std::memcmp(rgb(y), rgb(y - 2), row_bytes) == 0 &&
        std::memcmp(rgb(y + 1), rgb(y - 1), row_bytes) == 0) {
      std::memcpy(plane(0, y), plane(0, y - 2), static_cast<std::size_t>(width));
      std::memcpy(plane(0, y + 1), plane(0, y - 1), static_cast<std::size_t>(width));
      std::memcpy(plane(1, y / 2), plane(1, y / 2 - 1), static_cast<std::size_t>(width / 2));
      std::memcpy(plane(2, y / 2), plane(2, y / 2 - 1), static_cast<std::size_t>(width / 2));
      continue;
    }
    rows_to_yuv420(rgb(y), rgb(y + 1), width, plane(0, y), plane(0, y + 1), plane(1, y / 2), plane(2, y / 2));
  }
}

// Takes `count` samples from the waiting ones into one sound frame and encodes it.
bool encode_sound(int count, std::string* error) {
  block.assign(static_cast<std::size_t>(std::max(count, sound_frame)), 0.0f);
  void* planes[1] = {block.data()};
  av_audio_fifo_read(waiting, planes, count);
  // a short last frame, where the codec cannot take one, is filled out with silence
  bool short_frame =
      (audio->codec->capabilities & (AV_CODEC_CAP_SMALL_LAST_FRAME | AV_CODEC_CAP_VARIABLE_FRAME_SIZE)) != 0;
  int length = short_frame ? count : sound_frame;
  av_frame_unref(sound);
  sound->format = audio->sample_fmt;
  sound->nb_samples = length;
  sound->sample_rate = kVideoSampleRate;
  av_channel_layout_copy(&sound->ch_layout, &audio->ch_layout);
  int code = av_frame_get_buffer(sound, 0);
  if (code < 0) {
    *error = "cannot encode: " + av_message(code);
    return false;
  }
  if (audio->sample_fmt == AV_SAMPLE_FMT_S16) {
    auto* out = reinterpret_cast<std::int16_t*>(sound->data[0]);
    for (int i = 0; i < length; ++i) out[i] = sample_to_16_bits(block[static_cast<std::size_t>(i)]);
  } else {
    std::memcpy(sound->data[0], block.data(), static_cast<std::size_t>(length) * sizeof(float));
  }
  sound->pts = samples;
  samples += length;
  return send(audio, audio_stream, sound, error);
}
};  // namespace trelloquin

MediaWriter::MediaWriter() : state_(std::make_unique<State>()) {}
MediaWriter::~MediaWriter() = default;

namespace {

const AVCodec* video_codec(VideoKind kind) {
  switch (kind) {
    case VideoKind::kMp4:
      if (const AVCodec* x264 = avcodec_find_encoder_by_name("libx264")) return x264;
      return avcodec_find_encoder(AV_CODEC_ID_H264);
    case VideoKind::kWebm:
      if (const AVCodec* vpx = avcodec_find_encoder_by_name("libvpx-vp9")) return vpx;
      return avcodec_find_encoder(AV_CODEC_ID_VP9);
    case VideoKind::kMkv: return avcodec_find_encoder(AV_CODEC_ID_FFV1);
  }
  return nullptr;
}

const AVCodec* audio_codec(VideoKind kind) {
  switch (kind) {
    case VideoKind::kMp4: return avcodec_find_encoder(AV_CODEC_ID_AAC);
    case VideoKind::kWebm:
      if (const AVCodec* opus = avcodec_find_encoder_by_name("libopus")) return opus;
      return avcodec_find_encoder(AV_CODEC_ID_OPUS);
    case VideoKind::kMkv: return avcodec_find_encoder(AV_CODEC_ID_FLAC);
  }
  return nullptr;
}

const char* muxer_name(VideoKind kind) {
  switch (kind) {
    case VideoKind::kMp4: return "mp4";
    case VideoKind::kWebm: return "webm";
    case VideoKind::kMkv: return "matroska";
  }
  return nullptr;
}

// The codec's options: fast enough to make a video many times faster than it plays, at a
// quality where the sharp pixels stay sharp.
void set_video_options(VideoKind kind, AVCodecContext* codec) {
  codec->time_base = AVRational{1, kVideoFrameRate};
  codec->framerate = AVRational{kVideoFrameRate, 1};
  codec->thread_count = 0;  // as many as the machine has
  if (kind == VideoKind::kMkv) {
    codec->pix_fmt = AV_PIX_FMT_BGR0;  // RGB as drawn: no conversion, nothing lost
    codec->gop_size = 1;
    av_opt_set_int(codec->priv_data, "level", 3, 0);
    av_opt_set_int(codec->priv_data, "slices", 4, 0);
    av_opt_set_int(codec->priv_data, "slicecrc", 1, 0);
    return;
  }
  codec->pix_fmt = AV_PIX_FMT_YUV420P;
  codec->gop_size = kKeyframeEvery;
  codec->color_range = AVCOL_RANGE_MPEG;
  codec->colorspace = AVCOL_SPC_BT709;
  codec->color_primaries = AVCOL_PRI_BT709;
  codec->color_trc = AVCOL_TRC_BT709;
  if (kind == VideoKind::kMp4) {
    // x264's fastest settings, at a constant quantizer: a pixel-art picture needs no rate
    // control, whose half-size look at every frame costs more than the rest of the work of a
    // still frame. Its arithmetic coder or B-frames would make the file a sixth or a third
    // smaller, for a quarter more time each; a quantizer of 22 makes it smaller instead.
    av_opt_set(codec->priv_data, "preset", "ultrafast", 0);
    av_opt_set(codec->priv_data, "qp", "22", 0);
  } else {
    codec->bit_rate = 0;  // constant quality
    av_opt_set(codec->priv_data, "crf", "32", 0);
    av_opt_set(codec->priv_data, "deadline", "realtime", 0);
    av_opt_set_int(codec->priv_data, "cpu-used", 8, 0);
    av_opt_set_int(codec->priv_data, "row-mt", 1, 0);
    av_opt_set_int(codec->priv_data, "tile-columns", 2, 0);
    av_opt_set_int(codec->priv_data, "lag-in-frames", 0, 0);
  }
}

void set_audio_options(VideoKind kind, AVCodecContext* codec) {
  codec->sample_rate = kVideoSampleRate;
  codec->time_base = AVRational{1, kVideoSampleRate};
  av_channel_layout_default(&codec->ch_layout, 1);
  switch (kind) {
    case VideoKind::kMp4:
      codec->sample_fmt = AV_SAMPLE_FMT_FLTP;  // one channel: the same as packed
      codec->bit_rate = 128000;
      // the coder's fast search: a fifth of the default's time, for a speaker's square waves
      av_opt_set(codec->priv_data, "aac_coder", "fast", 0);
      break;
    case VideoKind::kWebm:
      codec->sample_fmt = AV_SAMPLE_FMT_FLT;
      codec->bit_rate = 96000;
      break;
    case VideoKind::kMkv: codec->sample_fmt = AV_SAMPLE_FMT_S16; break;
  }
}

}  // namespace

bool MediaWriter::open(FileWriter& file, VideoKind kind, int width, int height, std::string* error) {
  State& s = *state_;
  s.kind = kind;
  s.file = &file;
  const AVCodec* video = video_codec(kind);
  const AVCodec* audio = audio_codec(kind);
  if (video == nullptr || audio == nullptr) {
    *error = std::string("this system's FFmpeg libraries have no ") +
             (video == nullptr ? avcodec_get_name(kind == VideoKind::kMp4    ? AV_CODEC_ID_H264
                                                  : kind == VideoKind::kWebm ? AV_CODEC_ID_VP9
                                                                             : AV_CODEC_ID_FFV1)
                               : avcodec_get_name(kind == VideoKind::kMp4    ? AV_CODEC_ID_AAC
                                                  : kind == VideoKind::kWebm ? AV_CODEC_ID_OPUS
                                                                             : AV_CODEC_ID_FLAC)) +
             " encoder";
    return false;
  }
  int code = avformat_alloc_output_context2(&s.format, nullptr, muxer_name(kind), nullptr);
  if (code < 0) {
    *error = "cannot make a container: " + av_message(code);
    return false;
  }
  auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferBytes));
  s.io = avio_alloc_context(buffer, kIoBufferBytes, 1, &s, nullptr, &State::write, &State::seek);
  if (buffer == nullptr || s.io == nullptr) {
    if (s.io == nullptr) av_free(buffer);
    *error = "out of memory";
    return false;
  }
  s.format->pb = s.io;
  s.format->flags |= AVFMT_FLAG_CUSTOM_IO;

  s.video = avcodec_alloc_context3(video);
  s.audio = avcodec_alloc_context3(audio);
  s.packet = av_packet_alloc();
  s.last_packet = av_packet_alloc();
  s.picture = av_frame_alloc();
  s.sound = av_frame_alloc();
  s.waiting = av_audio_fifo_alloc(AV_SAMPLE_FMT_FLT, 1, kVideoSampleRate);
  if (s.video == nullptr || s.audio == nullptr || s.packet == nullptr || s.picture == nullptr || s.sound == nullptr ||
      s.waiting == nullptr || s.last_packet == nullptr) {
    *error = "out of memory";
    return false;
  }
  s.video->width = width;
  s.video->height = height;
  s.video->sample_aspect_ratio = AVRational{1, 1};
  set_video_options(kind, s.video);
  set_audio_options(kind, s.audio);
  if (s.format->oformat->flags & AVFMT_GLOBALHEADER) {
    s.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    s.audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  }
  if ((code = avcodec_open2(s.video, video, nullptr)) < 0) {
    *error = std::string("cannot start the ") + video->name + " encoder: " + av_message(code);
    return false;
  }
  if ((code = avcodec_open2(s.audio, audio, nullptr)) < 0) {
    *error = std::string("cannot start the ") + audio->name + " encoder: " + av_message(code);
    return false;
  }
  if (s.audio->frame_size > 0) s.sound_frame = s.audio->frame_size;

  s.video_stream = avformat_new_stream(s.format, nullptr);
  s.audio_stream = avformat_new_stream(s.format, nullptr);
  if (s.video_stream == nullptr || s.audio_stream == nullptr) {
    *error = "out of memory";
    return false;
  }
  s.video_stream->time_base = s.video->time_base;
  s.video_stream->avg_frame_rate = s.video->framerate;
  s.video_stream->sample_aspect_ratio = s.video->sample_aspect_ratio;
  s.audio_stream->time_base = s.audio->time_base;
  avcodec_parameters_from_context(s.video_stream->codecpar, s.video);
  avcodec_parameters_from_context(s.audio_stream->codecpar, s.audio);

  s.picture->format = AV_PIX_FMT_BGR0;
  s.picture->width = width;
  s.picture->height = height;
  if ((code = av_frame_get_buffer(s.picture, 0)) < 0) {
    *error = "out of memory";
    return false;
  }
  for (int y = 0; y < height; ++y)
    std::memset(s.picture->data[0] + static_cast<std::ptrdiff_t>(y) * s.picture->linesize[0], 0,
                static_cast<std::size_t>(width) * 4);
  if (kind == VideoKind::kMkv) {
    s.coded = s.picture;
    s.repeat_packets = s.video->gop_size == 1;  // every frame a key frame, coded on its own
  } else {
    s.coded = av_frame_alloc();
    if (s.coded == nullptr) {
      *error = "out of memory";
      return false;
    }
    s.coded->format = s.video->pix_fmt;
    s.coded->width = width;
    s.coded->height = height;
    s.coded->color_range = AVCOL_RANGE_MPEG;
    s.coded->colorspace = AVCOL_SPC_BT709;
    s.coded->color_primaries = AVCOL_PRI_BT709;
    s.coded->color_trc = AVCOL_TRC_BT709;
    if (av_frame_get_buffer(s.coded, 0) < 0) {
      *error = "out of memory";
      return false;
    }
    s.to_yuv = true;
    // black, as the picture starts
    for (int plane = 0; plane < 3; ++plane) {
      int rows = plane == 0 ? height : height / 2;
      for (int y = 0; y < rows; ++y)
        std::memset(s.coded->data[plane] + static_cast<std::ptrdiff_t>(y) * s.coded->linesize[plane],
                    plane == 0 ? 16 : 128, static_cast<std::size_t>(plane == 0 ? width : width / 2));
    }
  }

  code = avformat_write_header(s.format, nullptr);
  if (code < 0) {
    *error = s.failure(code);
    return false;
  }
  s.header_written = true;
  return true;
}

void MediaWriter::begin_frame() {
  State& s = *state_;
  av_frame_make_writable(s.picture);  // the codec may still hold the last one
}

std::uint32_t* MediaWriter::row(int y) {
  AVFrame* picture = state_->picture;
  return reinterpret_cast<std::uint32_t*>(picture->data[0] + static_cast<std::ptrdiff_t>(y) * picture->linesize[0]);
}

bool MediaWriter::end_frame(const std::vector<std::uint8_t>& drawn, std::string* error) {
  State& s = *state_;
  bool changed = std::find(drawn.begin(), drawn.end(), 1) != drawn.end();
  if (!changed && s.repeat_packets && s.video_packets == s.frames && s.last_packet->size > 0) {
    return s.repeat_frame(error);
  }
  if (s.to_yuv && changed) {
    if (av_frame_make_writable(s.coded) < 0) {
      *error = "out of memory";
      return false;
    }
    s.convert(drawn);
  }
  s.coded->pts = s.frames++;
  return s.send(s.video, s.video_stream, s.coded, error);
}

bool MediaWriter::add_sound(const float* samples, int count, std::string* error) {
  State& s = *state_;
  void* planes[1] = {const_cast<float*>(samples)};
  if (av_audio_fifo_write(s.waiting, planes, count) < count) {
    *error = "out of memory";
    return false;
  }
  while (av_audio_fifo_size(s.waiting) >= s.sound_frame) {
    if (!s.encode_sound(s.sound_frame, error)) return false;
  }
  return true;
}

bool MediaWriter::finish(std::string* error) {
  State& s = *state_;
  if (int left = av_audio_fifo_size(s.waiting); left > 0 && !s.encode_sound(left, error)) return false;
  if (!s.send(s.video, s.video_stream, nullptr, error) || !s.send(s.audio, s.audio_stream, nullptr, error))
    return false;
  int code = av_write_trailer(s.format);
  if (code < 0) {
    *error = s.failure(code);
    return false;
  }
  avio_flush(s.io);
  if (s.io->error < 0 || s.write_failed) {
    *error = s.failure(s.io->error);
    return false;
  }
  return true;
}

}  // namespace trelloquin
