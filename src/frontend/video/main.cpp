// trelloquin-video REPLAY OUT [--height N] [--from MS] [--to MS]: makes a video of a
// replay, faster than the game took to play. The kind of video follows OUT's extension.
// Exit status: 0 made; 2 for bad input (options, the replay, OUT's name or folder), with
// one line on stderr and no file left behind; 1 when writing the video fails part-way (a
// full disk), the partial file removed; 130 when stopped by Ctrl+C or a termination signal.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "frontend/file_writer.h"
#include "frontend/picture_folder.h"
#include "frontend/replay.h"
#include "frontend/system.h"
#include "frontend/video/media_writer.h"
#include "frontend/video/video_maker.h"
#include "frontend/whole_file.h"
#include "trelloquin_version.h"

extern "C" {
#include <libavutil/log.h>
}

using namespace trelloquin;

namespace {

constexpr const char* kName = "trelloquin-video";
constexpr int kUsageStatus = 2;
constexpr int kFailedStatus = 1;
constexpr std::size_t kMaxReplayBytes = 16u << 20;

constexpr int kStoppedStatus = 130;  // as a shell says of a program ended by Ctrl+C

// A time in the replay: whole emulated milliseconds.
const CLI::Validator kMilliseconds(
    [](const std::string& text) {
      bool digits = !text.empty() && text.size() <= 15 && text.find_first_not_of("0123456789") == std::string::npos;
      return digits ? std::string() : "'" + text + "' is no number of milliseconds";
    },
    "MS");

int refuse(const std::string& line) {
  std::fprintf(stderr, "%s: %s\n", kName, line.c_str());
  return kUsageStatus;
}

// "frame 120 of 3600, 412 frames a second", over itself on a terminal.
class Progress {
 public:
  explicit Progress(std::uint64_t total) : total_(total), shown_(isatty(STDERR_FILENO) != 0) {}
  void report(std::uint64_t done) {
    if (!shown_) return;
    auto now = std::chrono::steady_clock::now();
    if (done < total_ && now - last_ < std::chrono::milliseconds(200)) return;
    last_ = now;
    double seconds = std::chrono::duration<double>(now - start_).count();
    std::fprintf(stderr, "\r%s: frame %llu of %llu, %.0f frames a second ", kName,
                 static_cast<unsigned long long>(done), static_cast<unsigned long long>(total_),
                 seconds > 0 ? static_cast<double>(done) / seconds : 0.0);
    if (done >= total_) std::fputc('\n', stderr);
  }
  void interrupt() {  // a message follows on a line of its own
    if (shown_ && last_ != std::chrono::steady_clock::time_point{}) std::fputc('\n', stderr);
  }

 private:
  std::uint64_t total_;
  bool shown_;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now(), last_{};
};

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Makes a video of a Trelloquin replay: the game's picture and sound, faster than it was played.", kName};
  std::string replay_file, out_name;
  int height = kDefaultVideoHeight;
  std::optional<std::uint64_t> from_ms, to_ms;
  app.add_option("REPLAY", replay_file, "the replay (the last session's is ~/.local/state/trelloquin/last.replay)")
      ->required();
  app.add_option("OUT", out_name, "the video: .mp4 (H.264, AAC), .webm (VP9, Opus) or .mkv (FFV1, FLAC: lossless)")
      ->required();
  app.add_option("--height", height,
                 "the picture's height in pixels, " + std::to_string(kMinVideoHeight) + " to " +
                     std::to_string(kMaxVideoHeight) + ", even; the width is 4:3 (default 1080)")
      ->check(CLI::Range(kMinVideoHeight, kMaxVideoHeight));
  app.add_option("--from", from_ms, "start the video at this emulated millisecond of the replay")->check(kMilliseconds);
  app.add_option("--to", to_ms, "end the video before this emulated millisecond of the replay")->check(kMilliseconds);
  app.set_version_flag("--version", std::string(kName) + " " + TRELLOQUIN_VERSION, "the program's version");
  app.footer("Frame n shows the game at millisecond n * 1000 / 60; the sound is the speaker's at 48 kHz.");
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::fputs(app.help().c_str(), stdout);
    return 0;
  } catch (const CLI::CallForVersion& version) {
    std::printf("%s\n", version.what());
    return 0;
  } catch (const CLI::ParseError& error) {
    return refuse(std::string(error.what()) + " (" + kName + " --help)");
  }
  if (height % 2 != 0) return refuse("--height must be even, as video codecs take only even sizes");

  std::filesystem::path out(out_name);
  std::optional<VideoKind> kind = video_kind_of(out);
  if (!kind) {
    return refuse(out_name + ": unknown kind of video '" + out.extension().string() + "' (use .mp4, .webm or .mkv)");
  }
  VideoJob job;
  std::string text, error;
  if (!read_whole_file(replay_file, kMaxReplayBytes, &text, &error) || !parse_replay(text, job.replay, &error)) {
    return refuse(replay_file + ": " + error);
  }
  if (!frame_range(job.replay, from_ms, to_ms, job.frames, &error)) return refuse(error);
  std::error_code ignored;
  if (std::filesystem::is_directory(out, ignored)) return refuse("cannot write " + out_name + ": it is a folder");
  std::filesystem::path folder = out.parent_path();
  if (!folder.empty() && !std::filesystem::is_directory(folder, ignored)) {
    return refuse("cannot write " + out_name + ": there is no folder " + folder.string());
  }

  PictureFolder pictures = choose_picture_folder(std::getenv(kPicturesVariable), std::filesystem::current_path(ignored),
                                                 installed_picture_folders());
  if (!pictures.problem.empty()) std::fprintf(stderr, "%s: %s\n", kName, pictures.problem.c_str());
  job.pictures = pictures.path;
  job.height = height;

  av_log_set_level(AV_LOG_QUIET);  // the libraries' own notes are no business of the player's
  // the video is made under a temporary name beside OUT, and takes OUT's name once whole
  auto file = std::make_unique<FileWriter>(folder);
  if (!file->ok()) return refuse(file->error());
  catch_stop_requests();  // Ctrl+C or kill: the partial file removed, not left behind
  auto writer = std::make_unique<MediaWriter>();
  if (!writer->open(*file, *kind, video_width(height), height, &error)) {
    return refuse("cannot make " + out_name + ": " + error);
  }
  Progress progress(job.frames.end - job.frames.first);
  job.progress = [&](std::uint64_t done) { progress.report(done); };
  job.stop = [] { return stop_requested(); };
  bool made = make_video(job, *writer, &error);
  writer.reset();
  if (made && !file->keep(out.filename().string(), FileWriter::Existing::kReplace)) {
    made = false;
    error = file->error();
  }
  if (!made) {
    file.reset();  // the partial file removed
    progress.interrupt();
    if (stop_requested()) {
      std::fprintf(stderr, "%s: stopped; no video written\n", kName);
      return kStoppedStatus;
    }
    std::fprintf(stderr, "%s: %s\n", kName, error.c_str());
    return kFailedStatus;
  }
  return 0;
}
