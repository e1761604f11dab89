// WindowHost: pacing, keys and the display's changes on the program's thread; events,
// frames, the note and the settings on the window's.
#include "frontend/sdl/window_host.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>

#include "frontend/png_image.h"
#include "frontend/whole_file.h"
#include "frontend/sdl/x11_guard.h"

namespace trelloquin {

std::atomic<bool> stop_requested{false};

namespace {

constexpr std::uint64_t kPaceTraceMs = 100;  // a pace line every so many emulated ms
// How far the program runs ahead of real time. When it is more than kMaxLead ahead, the host
// sleeps until it is only kMinLead ahead: the busy waits cost little, the speaker's changes
// reach the sound before they are due even when the program's thread is kept from the CPU
// for a moment, and what the program draws is shown as soon as it is drawn. A key still
// reaches the program at once, since it ends the sleep.
constexpr auto kMinLead = std::chrono::milliseconds(20);
constexpr auto kMaxLead = std::chrono::milliseconds(30);
// While the program neither draws nor sounds (it waits for a key) it may run further ahead:
// fewer wake-ups, and nothing to see early but the cursor's blink.
constexpr auto kQuietLead = std::chrono::milliseconds(70);
constexpr std::uint64_t kQuietAfterMs = 250;
// Frames are handed over as the program reaches them, in bursts of up to this much of its
// time: a frame goes at the burst nearest its time.
constexpr auto kFrameSlack = (kMaxLead - kMinLead) / 2;
constexpr auto kPausedCheck = std::chrono::milliseconds(100);  // a paused program looks for a signal
constexpr auto kNoteShown = std::chrono::seconds(1);
constexpr auto kSaveAfter = std::chrono::milliseconds(500);  // a setting still changing is saved once
constexpr auto kLongestWait = std::chrono::seconds(1);  // the window's thread looks around at least this often
constexpr auto kWaitWithoutX = std::chrono::milliseconds(4);  // events looked for when they cannot wake us

bool text_mode(int mode) { return mode < 4 || mode == 7; }

std::uint64_t picture_hash(const Picture& picture) {
  std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
  for (std::uint8_t byte : picture.rgb) hash = (hash ^ byte) * 1099511628211ull;
  return hash;
}

// A file name for a screenshot that is not taken yet: trelloquin-YYYYMMDD-HHMMSS[-N].png
std::string screenshot_name() {
  std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  std::string name = std::string("trelloquin-") + stamp + ".png";
  for (int n = 2; std::filesystem::exists(name); ++n) name = std::string("trelloquin-") + stamp + "-" + std::to_string(n) + ".png";
  return name;
}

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

WindowHost::WindowHost(Video& video, AudioOutput& audio, Trace& trace, const WindowSettings& settings,
                       std::filesystem::path settings_path)
    : video_(video), audio_(audio), trace_(trace), settings_(settings), saved_(settings),
      settings_path_(std::move(settings_path)) {
  wake_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
}

WindowHost::~WindowHost() {
  if (program_.joinable()) program_.join();
  if (wake_fd_ >= 0) close(wake_fd_);
}

void WindowHost::start() {
  step_ = std::max<EmuTime>(1, pc_cycles_per_second() / 1000);
  // the sleep ends early, kMinLead before real time catches up, or for a key
  Pacer::RealTime real{[] { return Clock::now(); }, [this](Clock::time_point due) { sleep_until(due - kMinLead); }};
  pacer_ = std::make_unique<Pacer>(pc_cycles_per_second(), kMaxLead, std::move(real));
  int hz = video_.refresh_rate();
  refresh_ = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / hz));
  next_frame_ = Clock::now();
  display_fd_ = x11_connection_fd(video_.window());
  audio_.set_gain(settings_.mute ? 0 : volume_gain(settings_.volume));
  if (!video_.fullscreen()) video_.size(&settings_.width, &settings_.height);  // as opened: not a change
  saved_ = settings_;
}

int WindowHost::run(const std::function<int()>& program) {
  program_ = std::thread([this, &program] {
    int status = program();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      status_ = status;
    }
    finished_ = true;
    wake_window();
  });
  serve();
  program_.join();
  save_settings_if_due(true);
  return status_;
}

int WindowHost::leave_without_display() {
  stop_requested = true;
  wake_program();
  if (program_.joinable()) program_.join();
  save_settings_if_due(true);
  return status_;
}

// ---- the program's thread ------------------------------------------------------------

EmuTime WindowHost::on_time(EmuTime now) {
  if (paused_) {
    stay_paused();
    pacer_->resume_at(now);  // emulated time goes on where it stood
  }
  if (recorder_ != nullptr) recorder_->reached(ms_);
  if (playback_ != nullptr) type_replay_keys();
  if (keys_waiting_) type_keys(now);
  if (!leaving_ && stop_requested) {
    leaving_ = true;
    if (playback_ != nullptr) throw MachineHalt{0};  // the viewer closed the window
    if (recorder_ != nullptr) recorder_->leave(ms_);
    throw PlayerLeaves{};
  }
  if (pc_display_generation() != seen_generation_) {
    seen_generation_ = pc_display_generation();
    last_activity_ = now;
  }
  Clock::time_point real = Clock::now();
  hand_over_display(now, real);
  if (playback_ != nullptr && ms_ >= playback_->end_ms) {
    key_since_frame_ = true;  // the last picture, at once
    hand_over_display(now, real);
    wait_after_replay();
  }
  if (trace_.on() && now >= next_pace_) {
    trace_.line("pace %lld %llu %llu", trace_.now_us(), static_cast<unsigned long long>(now * 1000000 / pc_cycles_per_second()),
                static_cast<unsigned long long>(pacer_->stalls_dropped()));
    next_pace_ = now + kPaceTraceMs * step_;
  }
  pacer_->pace(now, quiet(now) ? kQuietLead : kMaxLead);
  if (keys_waiting_) type_keys(now);  // it woke the sleep
  if (playback_ends_) throw MachineHalt{0};
  ms_ = pc_milliseconds(now) + 1;
  return pc_time_at_ms(ms_);
}

// The replay's keys of this millisecond.
void WindowHost::type_replay_keys() {
  const std::vector<ScriptedKey>& keys = playback_->keys;
  for (; next_replay_key_ < keys.size() && keys[next_replay_key_].ms <= ms_; ++next_replay_key_) {
    if (keys[next_replay_key_].leave) {
      leaving_ = true;
      throw PlayerLeaves{};  // as the player left when it was recorded
    }
    pc_type_key(keys[next_replay_key_].key);
  }
}

// The replay has run out while the program still runs: it stands still, the window still
// serves, until the viewer closes it or presses Esc.
void WindowHost::wait_after_replay() {
  std::fprintf(stderr, "trelloquin-replay: the replay ends here, at %llu ms; Esc or closing the window ends it\n",
               static_cast<unsigned long long>(ms_));
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stop_requested && !playback_ends_) {
    program_wakes_.wait_for(lock, kPausedCheck);
    for (const KeyStroke& key : keys_) playback_ends_ = playback_ends_ || key.ascii == 27;
    keys_.clear();
    keys_waiting_ = false;
  }
  throw MachineHalt{0};
}

// True when the program has neither drawn nor sounded for a while (it waits for a key).
bool WindowHost::quiet(EmuTime now) const { return now - last_activity_ > kQuietAfterMs * step_; }

// The one place where the keys typed in the window reach the PC, at emulated time `now`.
// A program that idled far ahead of real time stops there: the key's effect is due now.
void WindowHost::type_keys(EmuTime now) {
  std::vector<KeyStroke> keys;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    keys.swap(keys_);
    keys_waiting_ = false;
  }
  if (keys.empty()) return;
  if (playback_ != nullptr) {  // the player's keys play no part in a replay; Esc ends it
    for (const KeyStroke& key : keys) playback_ends_ = playback_ends_ || key.ascii == 27;
    return;
  }
  if (quiet(now) && pacer_->due(now) > Clock::now()) pacer_->resume_at(now);
  for (const KeyStroke& key : keys) {
    pc_type_key(key);
    if (recorder_ != nullptr) recorder_->key(ms_, key);
  }
  key_since_frame_ = true;
  if (trace_.on()) trace_.line("typed %lld %llu", trace_.now_us(), static_cast<unsigned long long>(now * 1000000 / pc_cycles_per_second()));
}

// Sleeps until `due`, waking at once for a key, a pause or the player leaving.
void WindowHost::sleep_until(Clock::time_point due) {
  std::unique_lock<std::mutex> lock(mutex_);
  program_wakes_.wait_until(lock, due, [this] { return keys_waiting_ || paused_ || stop_requested; });
}

// While the window is out of sight, emulated time stands still; afterwards it is due from
// the moment the window came back (the caller tells the pacer), and the program goes on
// where it was.
void WindowHost::stay_paused() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (paused_ && !stop_requested) program_wakes_.wait_for(lock, kPausedCheck);
}

// Hands the rows of the display that changed over to the window: at once after a key, else
// at most once a refresh. Only the rows that the PC stamped as changed are drawn again
// (every row when the cursor's blink turned), and of those only the ones that look
// different are handed over.
void WindowHost::hand_over_display(EmuTime now, Clock::time_point real) {
  int mode = pc_video_mode();
  int blink = text_mode(mode) ? static_cast<int>((pc_milliseconds(now) / kCursorBlinkMs) % 2) : 0;
  std::uint64_t generation = pc_display_generation();
  if (generation == shown_generation_ && blink == shown_blink_) return;
  if (!key_since_frame_ && real < next_frame_ - kFrameSlack) return;
  bool every_row = blink != shown_blink_ || shown_.width != (mode == 0x13 ? 320 : 640);
  changed_.assign(kPictureRows, 0);
  for (int row = 0; row < kPictureRows;) {
    if (!every_row && pc_row_generation(row) <= shown_generation_) {
      ++row;
      continue;
    }
    int first = row;
    while (row < kPictureRows && (every_row || pc_row_generation(row) > shown_generation_)) ++row;
    render_display_rows(drawn_, now, first, row - 1);
    for (int r = first; r < row; ++r) changed_[static_cast<std::size_t>(r)] = 1;
  }
  bool any = false;
  if (shown_.width != drawn_.width) {
    shown_ = drawn_;
    any = true;
  } else {
    std::size_t bytes = static_cast<std::size_t>(shown_.width) * 3;
    for (std::size_t row = 0; row < changed_.size(); ++row) {
      if (!changed_[row]) continue;
      if (std::memcmp(&shown_.rgb[row * bytes], &drawn_.rgb[row * bytes], bytes) == 0) {
        changed_[row] = 0;
      } else {
        std::memcpy(&shown_.rgb[row * bytes], &drawn_.rgb[row * bytes], bytes);
        any = true;
      }
    }
  }
  shown_generation_ = generation;
  shown_blink_ = blink;
  if (!any) return;
  key_since_frame_ = false;
  // the next frame one refresh on; after a long quiet spell, the next change shows at once
  next_frame_ = std::max(next_frame_ + refresh_, real);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    copy_rows(shown_, changed_, frame_, frame_rows_);
    frame_waiting_ = true;
    frame_time_ = now;
    frame_ms_ = pc_milliseconds(now);
  }
  wake_window();
}

void WindowHost::on_stdout(std::string_view bytes) {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  std::fflush(stdout);
}

void WindowHost::on_speaker(EmuTime now, bool on, std::uint32_t divisor) {
  double frequency = on && divisor > 0 ? static_cast<double>(kTimerHz) / divisor : 0;
  Clock::time_point due = pacer_ ? pacer_->due(now) : Clock::now();
  audio_.speaker(due, on, frequency);
  last_activity_ = now;
  if (trace_.on()) trace_.line("speaker %lld %lld %s %.1f", trace_.now_us(), trace_.us(due), on ? "on" : "off", frequency);
}

// ---- the window's thread -------------------------------------------------------------

void WindowHost::serve() {
  while (!finished_) {
    show_frame();
    take_events();
    if (stop_requested) wake_program();
    Clock::time_point now = Clock::now();
    if (note_until_ && now >= *note_until_) {
      note_until_.reset();
      video_.hide_note();
    }
    save_settings_if_due(false);
    if (video_.needs_present()) continue;
    Clock::time_point until = now + kLongestWait;
    if (note_until_) until = std::min(until, *note_until_);
    if (save_at_) until = std::min(until, *save_at_);
    wait_for_work(until);
  }
}

// Waits for the X server's events, for a frame from the program or for `until`. Every event
// already read from the connection has been taken, so the connection's descriptor tells.
void WindowHost::wait_for_work(Clock::time_point until) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()) + std::chrono::milliseconds(1);
  if (display_fd_ < 0) left = std::min<std::chrono::milliseconds>(left, kWaitWithoutX);
  pollfd fds[2] = {{wake_fd_, POLLIN, 0}, {display_fd_, POLLIN, 0}};
  int count = display_fd_ >= 0 ? 2 : 1;
  if (poll(fds, static_cast<nfds_t>(count), static_cast<int>(std::max<std::int64_t>(left.count(), 0))) > 0 &&
      (fds[0].revents & POLLIN) != 0) {
    std::uint64_t wakes = 0;
    if (read(wake_fd_, &wakes, sizeof wakes) < 0) wakes = 0;  // another read already took them
  }
}

void WindowHost::show_frame() {
  bool waiting = false;
  EmuTime emulated = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (frame_waiting_) {
      std::fill(picture_rows_.begin(), picture_rows_.end(), 0);
      copy_rows(frame_, frame_rows_, picture_, picture_rows_);
      std::fill(frame_rows_.begin(), frame_rows_.end(), 0);
      frame_waiting_ = false;
      waiting = true;
      emulated = frame_time_;
      picture_ms_ = frame_ms_;
    }
  }
  if (!waiting && !video_.needs_present()) return;
  if (!waiting) std::fill(picture_rows_.begin(), picture_rows_.end(), 0);
  long long started = trace_.on() ? trace_.now_us() : 0;
  video_.present(picture_, picture_rows_);
  if (trace_.on() && waiting) {
    long long finished = trace_.now_us();
    trace_.line("present %lld %llu %016llx %lld", finished,
                static_cast<unsigned long long>(emulated * 1000000 / pc_cycles_per_second()),
                static_cast<unsigned long long>(picture_hash(picture_)), finished - started);
  }
}

void WindowHost::take_events() {
  SDL_Event event;
  while (SDL_PollEvent(&event)) handle_event(event);
}

void WindowHost::handle_event(const SDL_Event& event) {
  switch (event.type) {
    case SDL_QUIT:
      stop_requested = true;  // the window was closed: the player leaves
      wake_program();
      return;
    case SDL_SYSWMEVENT:
      if (x11_window_destroyed(event)) {  // destroyed from outside: likewise
        stop_requested = true;
        wake_program();
      }
      return;
    case SDL_WINDOWEVENT:
      window_event(event.window);
      return;
    case SDL_KEYDOWN:
    case SDL_TEXTINPUT: {
      HostInput input = keyboard_.map(event);
      if (input.kind != HostInput::Kind::kKey) {
        window_key(input.kind);
        return;
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        keys_.push_back(input.key);
        keys_waiting_ = true;
      }
      wake_program();
      if (trace_.on()) {
        // the event's own timestamp (milliseconds of SDL's clock) on the trace's clock
        long long age_us = (static_cast<long long>(SDL_GetTicks()) - event.common.timestamp) * 1000;
        long long taken = trace_.now_us();
        trace_.line("key %lld %lld", taken - age_us, taken);
      }
      return;
    }
    default:
      return;
  }
}

// The window's own keys, which the program never sees.
void WindowHost::window_key(HostInput::Kind kind) {
  WindowSettings changed = settings_;
  switch (kind) {
    case HostInput::Kind::kToggleFullscreen:
      video_.toggle_fullscreen();
      changed.fullscreen = video_.fullscreen();
      break;
    case HostInput::Kind::kScreenshot:
      save_screenshot();
      return;
    case HostInput::Kind::kSaveReplay:
      save_replay();
      return;
    case HostInput::Kind::kToggleMute:
      changed.mute = !changed.mute;
      break;
    case HostInput::Kind::kVolumeDown:
    case HostInput::Kind::kVolumeUp: {
      int step = kind == HostInput::Kind::kVolumeUp ? WindowSettings::kVolumeStep : -WindowSettings::kVolumeStep;
      changed.volume = std::clamp(changed.volume + step, 0, 100);
      changed.mute = false;
      break;
    }
    default:
      return;
  }
  change_settings(changed);
  if (kind != HostInput::Kind::kToggleFullscreen) show_volume();
}

void WindowHost::window_event(const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_EXPOSED:
      video_.mark_dirty();
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      video_.mark_dirty();
      if (!video_.fullscreen()) {
        WindowSettings changed = settings_;
        video_.size(&changed.width, &changed.height);
        change_settings(changed);
      }
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN:
      set_paused(settings_.pause_when_minimised);
      break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_MAXIMIZED:
      video_.mark_dirty();
      set_paused(false);
      break;
    default:
      break;
  }
}

// Stops emulated time (and the speaker) while the window is out of sight, or lets it run on.
void WindowHost::set_paused(bool paused) {
  if (paused == paused_) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    paused_ = paused;
  }
  program_wakes_.notify_all();
  audio_.pause(paused);
  if (trace_.on()) trace_.line("%s %lld", paused ? "paused" : "resumed", trace_.now_us());
}

// The player changed a setting: it takes effect now, and is saved a moment later.
void WindowHost::change_settings(const WindowSettings& settings) {
  if (settings == settings_) return;
  settings_ = settings;
  audio_.set_gain(settings_.mute ? 0 : volume_gain(settings_.volume));
  save_at_ = Clock::now() + kSaveAfter;
}

void WindowHost::save_settings_if_due(bool now) {
  if (!save_at_ || (!now && Clock::now() < *save_at_)) return;
  save_at_.reset();
  if (settings_ == saved_) return;
  std::string error = "no home folder to keep them in";
  if (!settings_path_.empty() && save_settings(settings_path_, settings_, &error)) {
    saved_ = settings_;
    return;
  }
  if (!save_failed_) std::fprintf(stderr, "trelloquin: cannot save the settings: %s\n", error.c_str());
  save_failed_ = true;
}

// The volume, or that the sound is off, over the picture for a second.
void WindowHost::show_volume() {
  video_.show_note(settings_.mute ? "Sound off" : "Volume " + std::to_string(settings_.volume) + "%");
  note_until_ = Clock::now() + kNoteShown;
}

// The display as the window shows it (never the note), at 4:3.
void WindowHost::record(ReplayRecorder* recorder, std::filesystem::path folder) {
  recorder_ = recorder;
  replay_folder_ = std::move(folder);
}

void WindowHost::play_back(const Replay* replay) { playback_ = replay; }

// F7: the replay of the session so far, under a dated name beside the last session's.
void WindowHost::save_replay() {
  if (recorder_ == nullptr) return;
  if (replay_folder_.empty()) {
    std::fprintf(stderr, "trelloquin: no home folder to keep a replay in\n");
    return;
  }
  std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_r(&t, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  std::filesystem::path path = replay_folder_ / (std::string("trelloquin-") + stamp + ".replay");
  for (int n = 2; std::filesystem::exists(path); ++n) {
    path = replay_folder_ / (std::string("trelloquin-") + stamp + "-" + std::to_string(n) + ".replay");
  }
  std::string error;
  if (write_whole_file(path, format_replay(recorder_->so_far()), &error)) {
    std::fprintf(stderr, "trelloquin: replay saved as %s\n", path.c_str());
  } else {
    std::fprintf(stderr, "trelloquin: cannot save the replay: %s\n", error.c_str());
  }
}

void WindowHost::save_screenshot() {
  if (picture_.width == 0) return;
  // 4:3 with whole factors: 320x200 five times across and six down, 640x200 five and twelve
  int across = 5, down = picture_.width == 320 ? 6 : 12;
  Picture shot = scale_picture(picture_, picture_.width * across, picture_.height * down);
  std::string name = screenshot_name();
  std::string part = "." + name + ".part";  // written aside, then renamed: never seen half done
  std::string error;
  std::error_code renamed;
  if (write_png(part, shot, &error)) {
    std::filesystem::rename(part, name, renamed);
    if (!renamed) {
      std::fprintf(stderr, "trelloquin: screenshot saved as %s (the display at emulated millisecond %llu)\n", name.c_str(),
                   static_cast<unsigned long long>(picture_ms_));
      return;
    }
    error = renamed.message();
  }
  std::filesystem::remove(part, renamed);
  std::fprintf(stderr, "trelloquin: cannot save a screenshot: %s\n", error.c_str());
}

// ---- from one thread to the other ----------------------------------------------------

void WindowHost::wake_program() {
  { std::lock_guard<std::mutex> lock(mutex_); }  // a sleeper between its check and its wait hears it
  program_wakes_.notify_all();
}

void WindowHost::wake_window() {
  std::uint64_t one = 1;
  if (wake_fd_ >= 0 && write(wake_fd_, &one, sizeof one) < 0) {
    // the counter is full: the window has plenty of wake-ups waiting already
  }
}

}  // namespace trelloquin
