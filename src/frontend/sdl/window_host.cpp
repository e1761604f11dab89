// WindowHost: pacing and keys on the program's thread; events and frames on the window's.
#include "frontend/sdl/window_host.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <utility>

#include "frontend/sdl/display_guard.h"
#include "frontend/system.h"

namespace trelloquin {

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
constexpr auto kLongestWait = std::chrono::seconds(1);  // the window's thread looks around at least this often
constexpr auto kPadLook = std::chrono::milliseconds(8);  // and this often while a pad is plugged in
constexpr auto kWaitWithoutX = std::chrono::milliseconds(4);  // events looked for when they cannot wake us

std::uint64_t picture_hash(const Picture& picture) {
  std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
  for (std::uint8_t byte : picture.rgb) hash = (hash ^ byte) * 1099511628211ull;
  return hash;
}

}  // namespace

WindowHost::WindowHost(Video& video, AudioOutput& audio, Trace& trace, const WindowSettings& settings,
                       std::filesystem::path settings_path)
    : video_(video), audio_(audio), trace_(trace), frames_(kFrameSlack, [this] { wake_window_.wake(); }),
      controls_(video, audio, settings, std::move(settings_path)) {}

WindowHost::~WindowHost() {
  if (program_.joinable()) program_.join();
}

void WindowHost::start() {
  step_ = std::max<EmuTime>(1, pc_cycles_per_second() / 1000);
  // the sleep ends early, kMinLead before real time catches up, or for a key
  Pacer::RealTime real{[] { return Clock::now(); }, [this](Clock::time_point due) { sleep_until(due - kMinLead); }};
  pacer_ = std::make_unique<Pacer>(pc_cycles_per_second(), kMaxLead, std::move(real));
}

int WindowHost::run(const std::function<int()>& program, const std::function<int()>& open_window) {
  program_ = std::thread([this, &program] {
    int status = program();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      status_ = status;
    }
    finished_ = true;
    wake_window_.wake();
  });
  // no window until the program asks for one by showing something; a signal meanwhile
  // reaches it through stop_requested, and its farewell is text
  while (!finished_ && window_ != WindowState::kWanted) wake_window_.wait(kLongestWait, -1);
  if (!finished_) {
    int failure = open_window();
    if (failure == 0) {
      int hz = video_.refresh_rate();
      refresh_ = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / hz));
      display_fd_ = display_connection(video_.window());
      controls_.start();
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      window_failure_ = failure;
      window_ = failure == 0 ? WindowState::kOpen : WindowState::kFailed;
    }
    program_wakes_.notify_all();
    if (failure == 0) serve();
  }
  program_.join();
  files_.finish();
  videos_.finish();
  if (window_opened()) controls_.save_now();
  return status_;
}

int WindowHost::leave_without_display() {
  request_stop();
  wake_program();
  if (program_.joinable()) program_.join();
  files_.finish();
  videos_.finish();
  controls_.save_now();
  return status_;
}

// ---- the program's thread ------------------------------------------------------------

EmuTime WindowHost::on_time(EmuTime now) {
  if (!frames_started_) {
    if (window_ == WindowState::kDark && pc_display_beyond_console()) await_window(now);
    if (window_ == WindowState::kFailed) throw MachineHalt{window_failure_};
    if (window_ == WindowState::kOpen) {
      frames_.start(refresh_);
      frames_started_ = true;
    }
  }
  if (paused_) {
    stay_paused();
    pacer_->resume_at(now);  // emulated time goes on where it stood
  }
  if (recorder_ != nullptr) recorder_->reached(ms_);
  if (playback_ != nullptr) {
    try {
      replay_keys_.type_due(now);
    } catch (const PlayerLeaves&) {
      leaving_ = true;  // as the player left when it was recorded
      throw;
    }
  }
  if (keys_waiting_) type_keys(now);
  if (!leaving_ && stop_requested()) {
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
  if (frames_started_) frames_.offer(now, real);
  if (playback_ != nullptr && ms_ >= playback_->end_ms) {
    if (frames_started_) {
      frames_.key_typed();  // the last picture, at once
      frames_.offer(now, real);
    }
    wait_after_replay();
  }
  if (trace_.on() && now >= next_pace_) {
    trace_.line("pace %lld %llu %llu", trace_.now_us(),
                static_cast<unsigned long long>(now * 1000000 / pc_cycles_per_second()),
                static_cast<unsigned long long>(pacer_->stalls_dropped()));
    next_pace_ = now + kPaceTraceMs * step_;
  }
  pacer_->pace(now, quiet(now) ? kQuietLead : kMaxLead);
  if (keys_waiting_) type_keys(now);  // it woke the sleep
  if (playback_ends_) throw MachineHalt{0};
  ms_ = pc_milliseconds(now) + 1;
  return pc_time_at_ms(ms_);
}

// The program shows something for the first time: it waits for the window to open (or not),
// and its time goes on from there.
void WindowHost::await_window(EmuTime now) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    window_ = WindowState::kWanted;
  }
  wake_window_.wake();
  std::unique_lock<std::mutex> lock(mutex_);
  program_wakes_.wait(lock, [this] { return window_ == WindowState::kOpen || window_ == WindowState::kFailed; });
  lock.unlock();
  pacer_->resume_at(now);
}

// The replay has run out while the program still runs: it stands still, the window still
// serves, until the viewer closes it or presses Esc.
void WindowHost::wait_after_replay() {
  std::fprintf(stderr, "trelloquin-replay: the replay ends here, at %llu ms; Esc or closing the window ends it\n",
               static_cast<unsigned long long>(ms_));
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stop_requested() && !playback_ends_) {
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
  frames_.key_typed();
  if (trace_.on())
    trace_.line("typed %lld %llu", trace_.now_us(),
                static_cast<unsigned long long>(now * 1000000 / pc_cycles_per_second()));
}

// Sleeps until `due`, waking at once for a key, a pause or the player leaving.
void WindowHost::sleep_until(Clock::time_point due) {
  std::unique_lock<std::mutex> lock(mutex_);
  program_wakes_.wait_until(lock, due, [this] { return keys_waiting_ || paused_ || stop_requested(); });
}

// While the window is out of sight, emulated time stands still; afterwards it is due from
// the moment the window came back (the caller tells the pacer), and the program goes on
// where it was.
void WindowHost::stay_paused() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (paused_ && !stop_requested()) program_wakes_.wait_for(lock, kPausedCheck);
}

// A write that fails (a closed pipe, a full disk) ends nothing: the session goes on, and
// its end says that the output was lost.
void WindowHost::on_stdout(std::string_view bytes) {
  errno = 0;
  bool written = std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
  if ((std::fflush(stdout) != 0 || !written) && output_error_ == 0) output_error_ = errno != 0 ? errno : EIO;
}

void WindowHost::on_speaker(EmuTime now, bool on, std::uint32_t divisor) {
  if (on && window_ == WindowState::kDark) await_window(now);  // the sound comes with the window
  double frequency = on && divisor > 0 ? static_cast<double>(kTimerHz) / divisor : 0;
  Clock::time_point due = pacer_ ? pacer_->due(now) : Clock::now();
  audio_.speaker(due, on, frequency);
  last_activity_ = now;
  if (trace_.on())
    trace_.line("speaker %lld %lld %s %.1f", trace_.now_us(), trace_.us(due), on ? "on" : "off", frequency);
}

// ---- the window's thread -------------------------------------------------------------

void WindowHost::serve() {
  while (!finished_) {
    show_frame();
    take_events();
    if (stop_requested()) wake_program();
    Clock::time_point now = Clock::now();
    controls_.tick(now);
    if (video_.needs_present()) continue;
    wait_for_work(controls_.next_due(now + kLongestWait));
  }
}

// Waits for the X server's events, for a frame from the program or for `until`. Every event
// already read from the connection has been taken, so the connection's descriptor tells.
void WindowHost::wait_for_work(Clock::time_point until) {
  auto left =
      std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()) + std::chrono::milliseconds(1);
  if (display_fd_ < 0) left = std::min<std::chrono::milliseconds>(left, kWaitWithoutX);
  if (pads_.any()) left = std::min<std::chrono::milliseconds>(left, kPadLook);
  wake_window_.wait(left, display_fd_);
}

void WindowHost::show_frame() {
  EmuTime emulated = 0;
  bool waiting = frames_.take(picture_, picture_rows_, emulated, picture_ms_);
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
      request_stop();  // the window was closed: the player leaves
      wake_program();
      return;
    case SDL_SYSWMEVENT:
      if (display_destroyed_window(event)) {  // destroyed from outside: likewise
        request_stop();
        wake_program();
      }
      return;
    case SDL_WINDOWEVENT: window_event(event.window); return;
    case SDL_KEYDOWN:
    case SDL_TEXTINPUT:
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_CONTROLLERBUTTONDOWN: {
      bool keyboard = event.type == SDL_KEYDOWN || event.type == SDL_TEXTINPUT;
      Input input = keyboard ? keyboard_.map(event) : pads_.map(event);  // a pad's button is its key
      if (input.action != Action::kKey) {
        window_key(input.action);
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
    default: return;
  }
}

// The window's own keys, which the program never sees.
void WindowHost::window_key(Action action) {
  switch (action) {
    case Action::kScreenshot: files_.save_screenshot(picture_, picture_ms_); return;
    case Action::kSaveReplay:
      if (recorder_ != nullptr) files_.save_replay_copy(recorder_->so_far(), replay_folder_);
      return;
    case Action::kSaveVideo:
      if (recorder_ != nullptr) videos_.save(recorder_->so_far());
      return;
    default: controls_.key(action); return;
  }
}

void WindowHost::window_event(const SDL_WindowEvent& event) {
  switch (event.event) {
    case SDL_WINDOWEVENT_EXPOSED: video_.mark_dirty(); break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      video_.mark_dirty();
      controls_.resized();
      break;
    case SDL_WINDOWEVENT_MINIMIZED:
    case SDL_WINDOWEVENT_HIDDEN: set_paused(controls_.settings().pause_when_minimised); break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SHOWN:
    case SDL_WINDOWEVENT_MAXIMIZED:
      video_.mark_dirty();
      set_paused(false);
      break;
    default: break;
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

void WindowHost::record(ReplayRecorder* recorder, std::filesystem::path folder) {
  recorder_ = recorder;
  replay_folder_ = std::move(folder);
}

void WindowHost::play_back(const Replay* replay) {
  playback_ = replay;
  replay_keys_ = KeyFeed(replay->keys);
}

// ---- from the window's thread to the program's ---------------------------------------

void WindowHost::wake_program() {
  { std::lock_guard<std::mutex> lock(mutex_); }  // a sleeper between its check and its wait hears it
  program_wakes_.notify_all();
}

}  // namespace trelloquin
