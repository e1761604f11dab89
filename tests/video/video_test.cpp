// trelloquin-video, run as a program: its videos decoded again with the FFmpeg libraries
// and held against the headless machine. The lossless video must give back every frame
// exactly as the window scales the machine's shot at that frame's millisecond, and the
// speaker's sound exactly as the window's renderer makes it; the lossy ones must say what
// they are to ffprobe and look like the game; bad input is refused without leaving a file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "frontend/audio_renderer.h"
#include "frontend/headless/headless.h"
#include "frontend/replay.h"
#include "frontend/sdl/sharp_scale.h"
#include "frontend/video/video_maker.h"
#include "platform/screen.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

namespace fs = std::filesystem;
using namespace trelloquin;

namespace {

// A session with a game: the villains left to reach the top (misses until the game is over),
// then the credits, their first page left with Esc, and a little more.
constexpr const char* kGameReplay =
    "trelloquin replay 1\n"
    "arguments \n"
    "speed 40000\n"
    "clock 12:00:00\n"
    "2100 Space\n"
    "3600 Space\n"
    "26000 ?\n"
    "30000 Esc\n"
    "31000 Space\n"
    "32000 Space\n"
    "end 34000\n";

fs::path scratch(const std::string& name) {
  fs::path dir = fs::temp_directory_path() / ("trelloquin-video-test-" + std::to_string(getpid())) / name;
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

fs::path write_replay(const fs::path& dir, const std::string& text = kGameReplay) {
  fs::path file = dir / "game.replay";
  std::ofstream(file, std::ios::binary) << text;
  return file;
}

Replay game_replay() {
  Replay replay;
  std::string error;
  EXPECT_TRUE(parse_replay(kGameReplay, replay, &error)) << error;
  return replay;
}

struct Outcome {
  int status = -1;
  std::string err;
};

// Runs a program with `arguments`, its stderr caught, in `dir`; with `file_limit`, files it
// writes may grow no larger (and it gets an error, not a signal, when they would).
Outcome run(const std::string& program, const std::vector<std::string>& arguments, const fs::path& dir,
            std::optional<rlim_t> file_limit = std::nullopt) {
  fs::path err_file = dir / ".stderr";
  pid_t child = fork();
  if (child == 0) {
    int err = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int nothing = open("/dev/null", O_RDWR);
    dup2(err, 2);
    dup2(nothing, 0);
    dup2(nothing, 1);
    if (chdir(dir.c_str()) != 0) _exit(127);
    setenv("TRELLOQUIN_PICTURES", (fs::path(TRELLOQUIN_SOURCE_DIR) / "data").c_str(), 1);
    if (file_limit) {
      std::signal(SIGXFSZ, SIG_IGN);
      rlimit limit{*file_limit, *file_limit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int raw = 0;
  waitpid(child, &raw, 0);
  Outcome result;
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  std::ifstream in(err_file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  result.err = text.str();
  fs::remove(err_file);
  return result;
}

Outcome run_video_tool(const std::vector<std::string>& arguments, const fs::path& dir,
                       std::optional<rlim_t> file_limit = std::nullopt) {
  return run(TRELLOQUIN_VIDEO, arguments, dir, file_limit);
}

// What the folder holds, by name.
std::vector<std::string> listing(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A video file read back: its frames one by one as 0x00RRGGBB pixels, and its sound.
class DecodedVideo {
 public:
  explicit DecodedVideo(const fs::path& file) {
    av_log_set_level(AV_LOG_ERROR);
    if (avformat_open_input(&format_, file.c_str(), nullptr, nullptr) < 0 ||
        avformat_find_stream_info(format_, nullptr) < 0) {
      ADD_FAILURE() << "cannot open " << file;
      return;
    }
    video_ = open_decoder(AVMEDIA_TYPE_VIDEO, &video_index_);
    audio_ = open_decoder(AVMEDIA_TYPE_AUDIO, &audio_index_);
    packet_ = av_packet_alloc();
    frame_ = av_frame_alloc();
  }
  ~DecodedVideo() {
    sws_freeContext(convert_);
    av_frame_free(&frame_);
    av_packet_free(&packet_);
    avcodec_free_context(&video_);
    avcodec_free_context(&audio_);
    avformat_close_input(&format_);
  }

  bool ok() const { return video_ != nullptr && audio_ != nullptr; }
  int width() const { return video_->width; }
  int height() const { return video_->height; }
  AVPixelFormat pixel_format() const { return video_->pix_fmt; }

  // The next frame; false after the last.
  bool next_frame(std::vector<std::uint32_t>& pixels) {
    while (frames_.empty() && !ended_) read();
    if (frames_.empty()) return false;
    pixels = std::move(frames_.front());
    frames_.pop_front();
    return true;
  }

  // The whole sound: 16-bit samples when the track keeps them so, else floats.
  const std::vector<std::int16_t>& samples_16() {
    while (!ended_) read();
    return samples_16_;
  }
  const std::vector<float>& samples_float() {
    while (!ended_) read();
    return samples_float_;
  }

 private:
  AVCodecContext* open_decoder(AVMediaType type, int* index) {
    const AVCodec* codec = nullptr;
    *index = av_find_best_stream(format_, type, -1, -1, &codec, 0);
    if (*index < 0 || codec == nullptr) return nullptr;
    AVCodecContext* context = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(context, format_->streams[*index]->codecpar);
    if (avcodec_open2(context, codec, nullptr) < 0) avcodec_free_context(&context);
    return context;
  }

  void read() {
    if (av_read_frame(format_, packet_) < 0) {
      decode(video_, nullptr);
      decode(audio_, nullptr);
      ended_ = true;
      return;
    }
    if (packet_->stream_index == video_index_) decode(video_, packet_);
    if (packet_->stream_index == audio_index_) decode(audio_, packet_);
    av_packet_unref(packet_);
  }

  void decode(AVCodecContext* codec, const AVPacket* packet) {
    avcodec_send_packet(codec, packet);
    while (avcodec_receive_frame(codec, frame_) == 0) {
      if (codec == video_) {
        keep_picture();
      } else {
        keep_sound();
      }
      av_frame_unref(frame_);
    }
  }

  void keep_picture() {
    if (convert_ == nullptr) {
      convert_ = sws_getContext(frame_->width, frame_->height, static_cast<AVPixelFormat>(frame_->format),
                                frame_->width, frame_->height, AV_PIX_FMT_BGR0,
                                SWS_BILINEAR | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr);
      if (frame_->format != AV_PIX_FMT_BGR0) {  // limited-range BT.709 back to full-range RGB
        const int* bt709 = sws_getCoefficients(SWS_CS_ITU709);
        sws_setColorspaceDetails(convert_, bt709, 0, bt709, 1, 0, 1 << 16, 1 << 16);
      }
    }
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(frame_->width) * frame_->height);
    std::uint8_t* planes[1] = {reinterpret_cast<std::uint8_t*>(pixels.data())};
    int strides[1] = {frame_->width * 4};
    sws_scale(convert_, frame_->data, frame_->linesize, 0, frame_->height, planes, strides);
    for (std::uint32_t& pixel : pixels) pixel &= 0xFFFFFF;
    frames_.push_back(std::move(pixels));
  }

  void keep_sound() {
    for (int i = 0; i < frame_->nb_samples; ++i) {
      switch (frame_->format) {
        case AV_SAMPLE_FMT_S16: samples_16_.push_back(reinterpret_cast<const std::int16_t*>(frame_->data[0])[i]); break;
        case AV_SAMPLE_FMT_FLT:
        case AV_SAMPLE_FMT_FLTP: samples_float_.push_back(reinterpret_cast<const float*>(frame_->data[0])[i]); break;
        default:
          ADD_FAILURE() << "sound kept as " << av_get_sample_fmt_name(static_cast<AVSampleFormat>(frame_->format));
          return;
      }
    }
  }

  AVFormatContext* format_ = nullptr;
  AVCodecContext* video_ = nullptr;
  AVCodecContext* audio_ = nullptr;
  int video_index_ = -1, audio_index_ = -1;
  AVPacket* packet_ = nullptr;
  AVFrame* frame_ = nullptr;
  SwsContext* convert_ = nullptr;
  std::deque<std::vector<std::uint32_t>> frames_;
  std::vector<std::int16_t> samples_16_;
  std::vector<float> samples_float_;
  bool ended_ = false;
};

// The replay run on the headless machine: at each of `frames`, the shot scaled to
// width x height as the window scales it, handed to `look` with its frame's number; and
// the speaker's sound as the window's renderer makes it at 48 kHz, from the start to the
// end of those frames.
std::vector<float> play_and_look(const Replay& replay, FrameRange frames, int width, int height,
                                 const std::function<void(std::uint64_t, const std::vector<std::uint32_t>&)>& look) {
  HeadlessConfig config;
  config.directory = fs::path(TRELLOQUIN_SOURCE_DIR) / "data";
  static_cast<MachineStart&>(config) = replay;
  config.keys = replay.keys;
  config.until_ms = replay.end_ms;
  for (std::uint64_t n = frames.first; n < frames.end; ++n) config.shot_times_ms.push_back(frame_ms(n));
  AudioRenderer renderer(kVideoSampleRate);
  Picture shot;
  std::vector<std::uint32_t> scaled(static_cast<std::size_t>(width) * height);
  std::vector<std::uint8_t> all_rows(kPictureRows, 1), written;
  config.shot_observer = [&](std::size_t index, EmuTime now) {
    render_display(shot, now);
    SharpScaler scaler;  // a new one each time: the whole picture scaled afresh
    scaler.configure(shot.width, shot.height, width, height);
    scaler.scale(shot, all_rows, scaled.data(), written);
    look(frames.first + index, scaled);
  };
  config.speaker_observer = [&](EmuTime t, bool on, std::uint32_t divisor) {
    renderer.schedule(sound_position(t) - AudioRenderer::kDelay, on, on ? static_cast<double>(kTimerHz) / divisor : 0);
  };
  run_headless(config);
  std::vector<float> sound(frames.end * kSamplesPerFrame);
  renderer.render(sound.data(), static_cast<int>(sound.size()));
  sound.erase(sound.begin(), sound.begin() + static_cast<std::ptrdiff_t>(frames.first * kSamplesPerFrame));
  return sound;
}

// ---- the lossless video ---------------------------------------------------------------

struct Cut {
  const char* name;
  std::vector<std::string> options;
  std::uint64_t first, end;  // the frames it must hold
};
void PrintTo(const Cut& cut, std::ostream* out) { *out << cut.name; }

class LosslessVideoTest : public ::testing::TestWithParam<Cut> {};

// Every frame and every sample, exactly.
TEST_P(LosslessVideoTest, HoldsEveryFrameAndSampleExactly) {
  const Cut& cut = GetParam();
  fs::path dir = scratch(std::string("lossless-") + cut.name);
  std::vector<std::string> arguments{write_replay(dir).string(), "game.mkv", "--height", "120"};
  arguments.insert(arguments.end(), cut.options.begin(), cut.options.end());
  Outcome made = run_video_tool(arguments, dir);
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(made.err, "");  // no progress line when stderr is no terminal
  EXPECT_EQ(listing(dir), (std::vector<std::string>{"game.mkv", "game.replay"}));

  DecodedVideo video(dir / "game.mkv");
  ASSERT_TRUE(video.ok());
  EXPECT_EQ(video.width(), 160);
  EXPECT_EQ(video.height(), 120);
  EXPECT_EQ(video.pixel_format(), AV_PIX_FMT_BGR0);  // kept as RGB: nothing lost to colour conversion
  std::uint64_t frames = 0, wrong = 0;
  std::vector<std::uint32_t> decoded;
  std::vector<float> sound = play_and_look(game_replay(), FrameRange{cut.first, cut.end}, 160, 120,
                                           [&](std::uint64_t n, const std::vector<std::uint32_t>& expected) {
                                             ++frames;
                                             if (!video.next_frame(decoded)) return;
                                             if (decoded != expected && wrong++ == 0)
                                               ADD_FAILURE() << "frame " << n << " differs";
                                           });
  EXPECT_EQ(frames, cut.end - cut.first);
  EXPECT_EQ(wrong, 0u);
  EXPECT_FALSE(video.next_frame(decoded)) << "more frames than " << frames;

  const std::vector<std::int16_t>& track = video.samples_16();
  ASSERT_EQ(track.size(), sound.size());
  std::size_t differ = 0;
  for (std::size_t i = 0; i < track.size(); ++i) {
    if (track[i] != sample_to_16_bits(sound[i]) && differ++ == 0) ADD_FAILURE() << "sample " << i << " differs";
  }
  EXPECT_EQ(differ, 0u);
  if (cut.first == 0) {  // the track is no silence: the game beeps
    EXPECT_TRUE(std::any_of(track.begin(), track.end(), [](std::int16_t s) { return std::abs(s) > 3000; }));
  }
}

// 34000 ms: 2040 frames. --from and --to take the frames whose millisecond is from --from
// up to before --to: frame n shows millisecond floor(n * 1000 / 60).
INSTANTIATE_TEST_SUITE_P(
    Cuts, LosslessVideoTest,
    ::testing::Values(Cut{"Whole", {}, 0, 2040}, Cut{"FromAndTo", {"--from", "2000", "--to", "3000"}, 120, 180},
                      Cut{"OneFrame", {"--from", "1001", "--to", "1017"}, 61, 62},  // frame 61 is at 1016 ms
                      Cut{"ToPastTheEnd", {"--from", "33980", "--to", "99999"}, 2039, 2040},
                      Cut{"FromAlone", {"--from", "24000"}, 1440, 2040}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the lossy videos -----------------------------------------------------------------

// ffprobe's word on a file: "stream KEY" and "format KEY" as it prints them.
std::map<std::string, std::string> probe(const fs::path& file, const fs::path& dir) {
  fs::path out = dir / ".probe";
  std::string command =
      "ffprobe -v error -show_entries stream=codec_type,codec_name,r_frame_rate,avg_frame_rate,width,height"
      ":format=duration -of flat '" +
      file.string() + "' > '" + out.string() + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::map<std::string, std::string> values;
  std::ifstream in(out);
  for (std::string line; std::getline(in, line);) {  // streams.stream.0.codec_name="h264"
    auto equals = line.find('=');
    if (equals == std::string::npos) continue;
    std::string value = line.substr(equals + 1);
    if (value.size() >= 2 && value.front() == '"') value = value.substr(1, value.size() - 2);
    values[line.substr(0, equals)] = value;
  }
  return values;
}

struct Lossy {
  const char* file;
  const char* video_codec;
  const char* audio_codec;
};
void PrintTo(const Lossy& kind, std::ostream* out) { *out << kind.file; }

class LossyVideoTest : public ::testing::TestWithParam<Lossy> {};

// The line-up and the game's start with its rising sound: 5000 ms, 300 frames, at 480 lines.
TEST_P(LossyVideoTest, SaysWhatItIsAndLooksLikeTheGame) {
  const Lossy& kind = GetParam();
  fs::path dir = scratch(std::string("lossy-") + kind.file);
  Outcome made =
      run_video_tool({write_replay(dir).string(), kind.file, "--height", "480", "--from", "4000", "--to", "9000"}, dir);
  ASSERT_EQ(made.status, 0) << made.err;
  EXPECT_EQ(made.err, "");

  std::map<std::string, std::string> info = probe(dir / kind.file, dir);
  EXPECT_EQ(info["streams.stream.0.codec_type"], "video");
  EXPECT_EQ(info["streams.stream.0.codec_name"], kind.video_codec);
  EXPECT_EQ(info["streams.stream.0.width"], "640");
  EXPECT_EQ(info["streams.stream.0.height"], "480");
  EXPECT_EQ(info["streams.stream.0.r_frame_rate"], "60/1");
  EXPECT_EQ(info["streams.stream.1.codec_type"], "audio");
  EXPECT_EQ(info["streams.stream.1.codec_name"], kind.audio_codec);
  EXPECT_NEAR(std::stod(info["format.duration"]), 5.0, 1.0 / 60) << "of 300 frames";

  // a few frames from each part: within a small mean difference of the game's own picture
  // (H.264 and VP9 keep colour at half the size, so sharp coloured edges blur a little)
  DecodedVideo video(dir / kind.file);
  ASSERT_TRUE(video.ok());
  std::vector<std::uint32_t> decoded;
  std::uint64_t frames = 0, looked = 0;
  play_and_look(
      game_replay(), FrameRange{240, 540}, 640, 480, [&](std::uint64_t n, const std::vector<std::uint32_t>& expected) {
        if (!video.next_frame(decoded)) return;
        ++frames;
        if (n % 50 != 10) return;
        ++looked;
        double total = 0;
        for (std::size_t i = 0; i < expected.size(); ++i) {
          for (int shift : {0, 8, 16})
            total +=
                std::abs(static_cast<int>(expected[i] >> shift & 0xFF) - static_cast<int>(decoded[i] >> shift & 0xFF));
        }
        double mean = total / (3.0 * static_cast<double>(expected.size()));
        EXPECT_LT(mean, 4.0) << "frame " << n;  // of 255; found: H.264 up to 3.0, VP9 up to 3.0
      });
  EXPECT_EQ(frames, 300u);
  EXPECT_EQ(looked, 6u);
  EXPECT_FALSE(video.next_frame(decoded));
  // the sound: the game's start sounds
  const std::vector<float>& track = video.samples_float();
  EXPECT_NEAR(static_cast<double>(track.size()), 5.0 * kVideoSampleRate, 2048);
  EXPECT_TRUE(std::any_of(track.begin(), track.end(), [](float s) { return std::abs(s) > 0.1f; }));
}

INSTANTIATE_TEST_SUITE_P(Kinds, LossyVideoTest,
                         ::testing::Values(Lossy{"game.mp4", "h264", "aac"}, Lossy{"game.webm", "vp9", "opus"}),
                         [](const auto& info) { return std::string(info.param.video_codec); });

// ---- bad input ------------------------------------------------------------------------

struct BadInput {
  const char* name;
  std::vector<std::string> arguments;  // after the replay; "@" stands for the folder
  const char* says;  // in its one line
};
void PrintTo(const BadInput& bad, std::ostream* out) { *out << bad.name; }

class BadInputTest : public ::testing::TestWithParam<BadInput> {};

TEST_P(BadInputTest, OneLineStatusTwoAndNoFile) {
  const BadInput& bad = GetParam();
  fs::path dir = scratch(std::string("bad-") + bad.name);
  write_replay(dir);
  std::ofstream(dir / "broken.replay")
      << "trelloquin replay 1\narguments \nspeed 40000\nclock 12:00:00\n2100 Spaceship\nend 3000\n";
  fs::create_directory(dir / "folder.mkv");
  std::vector<std::string> arguments;
  for (const std::string& argument : bad.arguments) arguments.push_back(argument == "@" ? dir.string() : argument);
  Outcome made = run_video_tool(arguments, dir);
  EXPECT_EQ(made.status, 2);
  EXPECT_EQ(std::count(made.err.begin(), made.err.end(), '\n'), 1) << made.err;
  EXPECT_EQ(made.err.rfind("trelloquin-video: ", 0), 0u) << made.err;
  EXPECT_NE(made.err.find(bad.says), std::string::npos) << made.err;
  EXPECT_EQ(listing(dir), (std::vector<std::string>{"broken.replay", "folder.mkv", "game.replay"}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BadInputTest,
    ::testing::Values(
        BadInput{"UnknownExtension", {"game.replay", "game.avi"}, "unknown kind of video '.avi'"},
        BadInput{"NoExtension", {"game.replay", "game"}, "unknown kind of video"},
        BadInput{"MissingFolder", {"game.replay", "no/such/folder/game.mp4"}, "cannot write no/such/folder/game.mp4"},
        BadInput{"OutIsAFolder", {"game.replay", "folder.mkv"}, "it is a folder"},
        BadInput{"MissingReplay", {"none.replay", "game.mkv"}, "none.replay"},
        BadInput{"BrokenReplay", {"broken.replay", "game.mkv"}, "line 5"},
        BadInput{"FromAfterTo",
                 {"game.replay", "game.mkv", "--from", "3000", "--to", "2000"},
                 "--from must come before --to"},
        BadInput{
            "FromAtTo", {"game.replay", "game.mkv", "--from", "3000", "--to", "3000"}, "--from must come before --to"},
        BadInput{"NoFrameBetween", {"game.replay", "game.mkv", "--from", "1001", "--to", "1002"}, "no frame"},
        BadInput{"FromPastTheEnd", {"game.replay", "game.mkv", "--from", "34000"}, "past the replay's end at 34000 ms"},
        BadInput{"NegativeFrom", {"game.replay", "game.mkv", "--from", "-5"}, "--from"},
        BadInput{"HeightTooSmall", {"game.replay", "game.mkv", "--height", "100"}, "--height"},
        BadInput{"HeightTooLarge", {"game.replay", "game.mkv", "--height", "4322"}, "--height"},
        BadInput{"HeightOdd", {"game.replay", "game.mkv", "--height", "721"}, "--height must be even"},
        BadInput{"HeightNoNumber", {"game.replay", "game.mkv", "--height", "big"}, "--height"},
        BadInput{"Speed", {"game.replay", "game.mkv", "--speed", "2"}, "--speed"},
        BadInput{"NoOut", {"game.replay"}, "OUT"}),
    [](const auto& info) { return std::string(info.param.name); });

// A disk that fills up part-way: one line, status 1, and the partial file gone.
TEST(VideoWriteFailure, FullDiskRemovesThePartialFile) {
  fs::path dir = scratch("full-disk");
  write_replay(dir);
  Outcome made = run_video_tool({"game.replay", "game.mkv", "--height", "240"}, dir, 2u << 20);
  EXPECT_EQ(made.status, 1);
  EXPECT_EQ(std::count(made.err.begin(), made.err.end(), '\n'), 1) << made.err;
  EXPECT_NE(made.err.find("cannot write in "), std::string::npos) << made.err;
  EXPECT_EQ(listing(dir), (std::vector<std::string>{"game.replay"}));
}

// A video made again over an older one replaces it whole.
TEST(VideoWriteFailure, AnOlderVideoIsReplaced) {
  fs::path dir = scratch("replace");
  write_replay(dir);
  std::ofstream(dir / "game.mkv") << "an older video";
  Outcome made = run_video_tool({"game.replay", "game.mkv", "--height", "120", "--to", "500"}, dir);
  ASSERT_EQ(made.status, 0) << made.err;
  DecodedVideo video(dir / "game.mkv");
  ASSERT_TRUE(video.ok());
  EXPECT_EQ(listing(dir), (std::vector<std::string>{"game.mkv", "game.replay"}));
}

}  // namespace
