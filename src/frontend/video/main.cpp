// trelloquin-video REPLAY OUT [--height N] [--from MS] [--to MS]: makes a video of a
// replay, faster than the game took to play. The kind of video follows OUT's extension.
// Exit status: 0 made; 2 for bad input (options, the replay, OUT's name or folder), with
// one line on stderr and no file left behind; 1 when writing the video fails part-way (a
// full disk), the partial file removed.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "frontend/picture_folder.h"
#include "frontend/replay.h"
#include "frontend/video/media_writer.h"
#include "frontend/video/video_maker.h"
#include "frontend/whole_file.h"

extern "C" {
#include <libavutil/log.h>
}

using namespace trelloquin;

namespace {

constexpr const char* kName = "trelloquin-video";
constexpr int kUsageStatus = 2;
constexpr int kFailedStatus = 1;
constexpr std::size_t kMaxReplayBytes = 16u << 20;

std::atomic<bool> stop_requested{false};
volatile std::sig_atomic_t stop_signal = 0;

void on_stop_signal(int signal) {
  stop_signal = signal;
  stop_requested.store(true);
}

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

// The video's file while it is made: a new file of its own beside OUT, renamed over OUT
// once the video is whole, and removed when anything fails.
class TemporaryFile {
 public:
  ~TemporaryFile() { discard(); }

  bool create(const std::filesystem::path& out, std::string* error) {
    std::filesystem::path folder = out.parent_path().empty() ? std::filesystem::path(".") : out.parent_path();
    std::string pattern = (folder / ("." + out.filename().string() + ".XXXXXX")).string();
    fd_ = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd_ < 0) {
      *error = std::strerror(errno);
      return false;
    }
    path_ = pattern;
    mode_t mask = umask(0);  // the file gets the usual mode for new files, not mkstemp's 0600
    umask(mask);
    fchmod(fd_, 0666 & ~mask);
    return true;
  }

  int fd() const { return fd_; }
  const std::filesystem::path& path() const { return path_; }

  bool keep_as(const std::filesystem::path& out, std::string* error) {
    if (fsync(fd_) != 0 || close(fd_) != 0) {
      fd_ = -1;
      *error = std::strerror(errno);
      return false;
    }
    fd_ = -1;
    if (std::rename(path_.c_str(), out.c_str()) != 0) {
      *error = std::strerror(errno);
      return false;
    }
    path_.clear();
    return true;
  }

  void discard() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (!path_.empty()) unlink(path_.c_str());
    path_.clear();
  }

 private:
  int fd_ = -1;
  std::filesystem::path path_;
};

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
    std::fprintf(stderr, "\r%s: frame %llu of %llu, %.0f frames a second ", kName, static_cast<unsigned long long>(done),
                 static_cast<unsigned long long>(total_), seconds > 0 ? static_cast<double>(done) / seconds : 0.0);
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
  app.add_option("REPLAY", replay_file, "the replay (the last session's is ~/.local/state/trelloquin/last.replay)")->required();
  app.add_option("OUT", out_name, "the video: .mp4 (H.264, AAC), .webm (VP9, Opus) or .mkv (FFV1, FLAC: lossless)")->required();
  app.add_option("--height", height, "the picture's height in pixels, " + std::to_string(kMinVideoHeight) + " to " +
                                         std::to_string(kMaxVideoHeight) + ", even; the width is 4:3 (default 1080)")
      ->check(CLI::Range(kMinVideoHeight, kMaxVideoHeight));
  app.add_option("--from", from_ms, "start the video at this emulated millisecond of the replay")->check(kMilliseconds);
  app.add_option("--to", to_ms, "end the video before this emulated millisecond of the replay")->check(kMilliseconds);
  app.footer("Frame n shows the game at millisecond n * 1000 / 60; the sound is the speaker's at 48 kHz.");
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    std::fputs(app.help().c_str(), stdout);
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

  PictureFolder pictures = choose_picture_folder(std::getenv(kPicturesVariable), std::filesystem::current_path(ignored),
                                                 installed_picture_folders());
  if (!pictures.problem.empty()) std::fprintf(stderr, "%s: %s\n", kName, pictures.problem.c_str());
  job.pictures = pictures.path;
  job.height = height;

  av_log_set_level(AV_LOG_QUIET);  // the libraries' own notes are no business of the player's
  TemporaryFile file;
  if (!file.create(out, &error)) return refuse("cannot write " + out_name + ": " + error);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) std::signal(signal, on_stop_signal);
  MediaWriter writer;
  if (!writer.open(file.fd(), file.path(), *kind, video_width(height), height, &error)) {
    file.discard();
    return refuse("cannot make " + out_name + ": " + error);
  }
  Progress progress(job.frames.end - job.frames.first);
  job.progress = [&](std::uint64_t done) { progress.report(done); };
  job.stop = &stop_requested;
  if (!make_video(job, writer, &error) || !file.keep_as(out, &error)) {
    file.discard();
    progress.interrupt();
    if (stop_signal != 0) {  // ended as the signal ends a program, the partial file gone
      std::signal(stop_signal, SIG_DFL);
      std::raise(stop_signal);
    }
    std::fprintf(stderr, "%s: cannot write %s: %s\n", kName, out_name.c_str(), error.c_str());
    return kFailedStatus;
  }
  return 0;
}
